#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours. Everything that is on, lit or measured wears the accent gradient, which
    runs violet -> pink -> amber (ColourRules.h). */
namespace vx9laf
{
/** Window background and the backdrop behind the panels. */
inline const juce::Colour bgBase { 0xFF0D0A19 };
/** Accent gradient start; text selection and edit outlines. */
inline const juce::Colour violet { 0xFF8B5CF6 };
/** Accent gradient middle; the text caret. */
inline const juce::Colour pink { 0xFFFF4F8B };
/** Accent gradient end; the TARGET readout, warnings and amber chip text. */
inline const juce::Colour amber { 0xFFFFA53D };
/** Glow round the drive panel while the drive is on. */
inline const juce::Colour driveGlow { 0xFFFF8A3D };
/** Clip indicators. */
inline const juce::Colour clip { 0xFFFF3B2A };
/** Pop-up menus, tooltips, value text boxes and dialogs. */
inline const juce::Colour popupBase { 0xFF1A1430 };
} // namespace vx9laf
