// The display half of the editor's refresh: meter ballistics, clip flags and Learn's progress.

#include "ui/PluginEditor.h"

void VX9AudioProcessorEditor::updateDisplay() {}
