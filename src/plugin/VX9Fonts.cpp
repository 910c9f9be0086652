#include "plugin/VX9Fonts.h"

#include "compat/FontOptions.h"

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

/** The two typefaces, made on first use and released when the framework shuts down (the last
    plug-in instance or the application goes), before the framework checks for leaked objects. */
class EmbeddedFaces : private juce::DeletedAtShutdown
{
public:
    ~EmbeddedFaces() override { clearSingletonInstance(); }

    vx9::FontOptions bold = loadEmbedded (VX9Fonts::kBoldResource);
    vx9::FontOptions regular = loadEmbedded (VX9Fonts::kRegularResource);

    JUCE_DECLARE_SINGLETON (EmbeddedFaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFaces)

const EmbeddedFaces& embeddedFaces()
{
    return *EmbeddedFaces::getInstance();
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
