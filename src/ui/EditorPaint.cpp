// What the editor draws of its own: the backdrop, the maker's name and the title, the glass
// panels with their section and knob captions. The meters, the gain-reduction ring, the level
// history and the Learn display join them with the display.

#include "ui/PluginEditor.h"

#include "plugin/VX9Fonts.h"
#include "ui/Drawing.h"
#include "ui/Palette.h"

namespace
{
const juce::String kBrand { "SOLVANE" };
constexpr float kBrandPt = 13.0f;
constexpr float kBrandKerning = 5.0f / 13.0f;
constexpr juce::uint8 kBrandAlpha = 0xBD;

const juce::String kTitleName { "VX-9" };
const juce::String kTitleRest { "Adaptive Compressor" };
constexpr float kTitlePt = 18.0f;
constexpr float kTitleGap = 10.0f; ///< between the name and the rest
constexpr juce::uint8 kTitleRestAlpha = 0xB2;

constexpr float kSectionPt = 12.0f;
constexpr float kSectionKerning = 0.25f;
constexpr float kKnobCaptionKerning = 0.125f;
constexpr juce::uint8 kCaptionAlpha = 0x85;
constexpr juce::uint8 kDividerAlpha = 0x26;

juce::Font brandFont()
{
    return VX9Fonts::boldPt (kBrandPt).withExtraKerningFactor (kBrandKerning);
}

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}
} // namespace

int VX9AudioProcessorEditor::brandWidth()
{
    return juce::roundToInt (brandFont().getStringWidthFloat (kBrand));
}

void VX9AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (vx9laf::bgBase);

    g.saveState();
    g.addTransform (designTransform);

    vx9laf::drawText (g, kBrand, brandFont(), white (kBrandAlpha), (float) layout.brandPos.x, (float) layout.brandPos.y,
                      juce::Justification::left);

    // The title: the name and the rest, centred as a pair.
    const auto nameFont = VX9Fonts::boldPt (kTitlePt);
    const auto restFont = VX9Fonts::regularPt (kTitlePt);
    const float nameWidth = nameFont.getStringWidthFloat (kTitleName);
    const float restWidth = restFont.getStringWidthFloat (kTitleRest);
    const float titleX = (float) layout.titleCentre.x - (nameWidth + restWidth + kTitleGap) / 2.0f;
    const auto titleBaseline = (float) layout.titleCentre.y;
    vx9laf::drawText (g, kTitleName, nameFont, juce::Colours::white, titleX, titleBaseline, juce::Justification::left);
    vx9laf::drawText (g, kTitleRest, restFont, white (kTitleRestAlpha), titleX + nameWidth + kTitleGap, titleBaseline,
                      juce::Justification::left);

    vx9laf::drawGlassRect (g, layout.leftPanel.toFloat(), vx9laf::kGlassCorner);
    vx9laf::drawGlassRect (g, layout.rightPanel.toFloat(), vx9laf::kGlassCorner);

    const auto sectionFont = VX9Fonts::boldPt (kSectionPt).withExtraKerningFactor (kSectionKerning);
    for (const auto& [text, at] : { std::pair { "COMPRESSOR", layout.compressorTitlePos },
                                    std::pair { "DRIVE", layout.driveTitlePos },
                                    std::pair { "OUTPUT", layout.outputTitlePos } })
        vx9laf::drawText (g, text, sectionFont, white (kCaptionAlpha), (float) at.x, (float) at.y, juce::Justification::left);
    g.setColour (white (kDividerAlpha));
    g.drawLine (juce::Line<int> (layout.driveDividerStart, layout.driveDividerEnd).toFloat(), 1.0f);

    const auto captionFont = VX9Fonts::boldPt (kSectionPt).withExtraKerningFactor (kKnobCaptionKerning);
    for (const auto& row : rows)
        vx9laf::drawText (g, row.name, captionFont, white (kCaptionAlpha), (float) row.labelPos.x, (float) row.labelPos.y,
                          juce::Justification::horizontallyCentred);

    vx9laf::drawGlassRect (g, layout.bottomPanel.toFloat(), vx9laf::kGlassCorner);
    g.restoreState();
}

void VX9AudioProcessorEditor::paintOverChildren (juce::Graphics&) {}
