#include "plugin/VX9Fonts.h"

#include "plugin/FontOptions.h"

#include <VX9Assets.h>

namespace
{
/** One embedded typeface with the font options that carry it. */
vx9::FontOptions loadEmbedded (const char* resourceName)
{
    int size = 0;
    const auto* data = VX9Assets::getNamedResource (resourceName, size);
    const auto bytes = (std::size_t) juce::jmax (0, size);
    return vx9::FontOptions().withTypeface (juce::Typeface::createSystemTypefaceFor (data, bytes),
                                            vx9::sfntHeightPerPoint (data, bytes));
}

struct EmbeddedFaces
{
    vx9::FontOptions bold = loadEmbedded (VX9Fonts::kBoldResource);
    vx9::FontOptions regular = loadEmbedded (VX9Fonts::kRegularResource);
};

const EmbeddedFaces& embeddedFaces()
{
    static const EmbeddedFaces faces;
    return faces;
}
} // namespace

juce::Font VX9Fonts::boldPt (float pt)
{
    return embeddedFaces().bold.withPointHeight (pt).toFont();
}

juce::Font VX9Fonts::regularPt (float pt)
{
    return embeddedFaces().regular.withPointHeight (pt).toFont();
}
