// The editor's buttons that start something (LEARN, the source and help menus, the feedback
// dialog) and the functions that keep its controls in step with the processor every tick.

#include "ui/PluginEditor.h"

#include "feedback/FeedbackDialog.h"

void VX9AudioProcessorEditor::learnClicked() {}
void VX9AudioProcessorEditor::syncLearnButton() {}
void VX9AudioProcessorEditor::refreshLearnButtonText() {}
void VX9AudioProcessorEditor::updateSourceButtonText() {}
void VX9AudioProcessorEditor::syncModeState() {}
void VX9AudioProcessorEditor::showSourceMenu() {}
void VX9AudioProcessorEditor::showHelpMenu() {}
void VX9AudioProcessorEditor::showFeedbackDialog() {}
void VX9AudioProcessorEditor::closeFeedbackDialog() {}
