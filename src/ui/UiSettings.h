#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>

namespace vx9ui
{
/** The editor's per-user settings file: the window width and the level history's range. It
    lives where the framework keeps such files (on Linux ~/SOLVANE/VX-9.ui.settings). Message
    thread. */
class UiSettings
{
public:
    /** Key of the editor width in pixels. */
    static constexpr const char* kEditorWidthKey = "editorWidth";
    /** Key of the level history's range in dB. */
    static constexpr const char* kHistoryRangeKey = "historyRangeDb";

    /** The options of the file: application "VX-9", suffix "ui.settings", folder "SOLVANE",
        per user, XML, saved 3 s after a change, no process lock. */
    static juce::PropertiesFile::Options options();
    /** A new file object at the framework's default place for options(); the caller owns it. */
    static std::unique_ptr<juce::PropertiesFile> open();

    UiSettings() = delete;
};

/** The window size: the design is 960 x 540 units, shown at 16:9 from 720 to 1280 pixels wide. */
struct EditorSize
{
    static constexpr int kDesignWidth = 960;
    static constexpr int kDesignHeight = 540;
    static constexpr int kMinWidth = 720;
    static constexpr int kMaxWidth = 1280;

    /** A width as stored or opened: limited to kMinWidth..kMaxWidth. */
    static int clampWidth (int width) noexcept;
    /** The 16:9 height of a width, to the nearest pixel (540 for 960). */
    static int heightFor (int width) noexcept;
    /** The width to open with: the stored "editorWidth" (kDesignWidth when absent), limited. */
    static int openingWidth (const juce::PropertiesFile& settings);
    /** Stores a closing width, limited, and saves the file if it changed. */
    static void storeWidth (juce::PropertiesFile& settings, int width);
};

/** The level history's vertical range, chosen with the mouse wheel and kept in the settings. */
struct HistoryRangeStore
{
    /** The ranges in wheel order (dB): the widest first. */
    static constexpr std::array<int, 3> kChoices { 60, 36, 24 };
    /** The range shown when nothing (or something else) is stored. */
    static constexpr int kDefaultDb = 60;

    /** 24 and 36 stay as they are; anything else is the default. */
    static int sanitise (int db) noexcept;
    /** The stored range, sanitised. */
    static int load (const juce::PropertiesFile& settings);
    /** Opens the settings file, stores the range (sanitised) and saves it if it changed. */
    static void save (int db);

    HistoryRangeStore() = delete;
};
} // namespace vx9ui
