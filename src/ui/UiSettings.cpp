/*
 * Builds the per-user settings file and reads and writes the two values kept in it. Each value is
 * limited to its allowed values both when it is loaded and when it is stored, so an edited file
 * still opens the editor within 720..1280 pixels and with one of the three ranges.
 */
#include "ui/UiSettings.h"

#include <algorithm>

namespace vx9ui
{
namespace
{
/** How long the file waits after a change before it saves itself, in ms. */
constexpr int kSaveDelayMs = 3000;
} // namespace

juce::PropertiesFile::Options UiSettings::options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "VX-9";
    o.filenameSuffix = "ui.settings";
    o.folderName = "SOLVANE";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    // Changes are written after this delay unless saveIfNeeded writes them sooner, as storeWidth
    // and save both do.
    o.millisecondsBeforeSaving = kSaveDelayMs;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

std::unique_ptr<juce::PropertiesFile> UiSettings::open()
{
    return std::make_unique<juce::PropertiesFile> (options());
}

//==============================================================================
int EditorSize::clampWidth (int width) noexcept
{
    return std::clamp (width, kMinWidth, kMaxWidth);
}

int EditorSize::heightFor (int width) noexcept
{
    // Adding half the design width rounds to the nearest pixel: a width of 721 gives (721 * 540 +
    // 480) / 960 = 406, where the exact value is 405.56.
    return (width * kDesignHeight + kDesignWidth / 2) / kDesignWidth;
}

int EditorSize::openingWidth (const juce::PropertiesFile& settings)
{
    // A stored width outside 720..1280, such as 2000, opens at 1280.
    return clampWidth (settings.getIntValue (UiSettings::kEditorWidthKey, kDesignWidth));
}

void EditorSize::storeWidth (juce::PropertiesFile& settings, int width)
{
    settings.setValue (UiSettings::kEditorWidthKey, clampWidth (width));
    // Saved now rather than after the delay, so the closing width is written at once.
    settings.saveIfNeeded();
}

//==============================================================================
int HistoryRangeStore::sanitise (int db) noexcept
{
    // kChoices[0] equals kDefaultDb, so it needs no test of its own; a stored 48 and a missing key
    // both give 60.
    return db == kChoices[1] || db == kChoices[2] ? db : kDefaultDb;
}

int HistoryRangeStore::load (const juce::PropertiesFile& settings)
{
    return sanitise (settings.getIntValue (UiSettings::kHistoryRangeKey, kDefaultDb));
}

void HistoryRangeStore::save (int db)
{
    // Opens its own file object, so the caller needs none, and saves at once.
    auto settings = UiSettings::open();
    settings->setValue (UiSettings::kHistoryRangeKey, sanitise (db));
    settings->saveIfNeeded();
}
} // namespace vx9ui
