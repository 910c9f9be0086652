/*
 * Reads back the pixels of an X display's screen into a JUCE image, asks xdotool where a window
 * lies, and swaps Xlib's fatal error handler for one that logs and counts. grabScreen opens its
 * own connection for each call and copies the asked area of the root window pixel by pixel. Scope
 * guards free the X image and close the connection on every return path. A process-wide atomic
 * counter is bumped by the handler that countXErrorsInsteadOfExiting installs, and read by
 * xErrorCount.
 */
#include "common/XServer.h"

// Xlib's macros (None, KeyPress, Status...) clash with JUCE's names: kept to this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <iostream>

namespace vx9test
{
namespace
{
std::atomic<int> xErrors { 0 };

// Returning 0 lets Xlib carry on instead of ending the process; every error reaching here adds one
// to the count.
int reportXError (Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::cerr << "X error: " << text << " (request " << (int) event->request_code << ", resource 0x" << std::hex
              << event->resourceid << std::dec << ")" << std::endl;
    ++xErrors;
    return 0;
}

/** The 8-bit channel that a TrueColor mask selects. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit, so the shift search below would never stop.
    if (mask == 0)
        return 0;
    int shift = 0;
    // Finds the mask's lowest set bit; the field is then taken as the bits above it. For example,
    // mask 0xF800 gives shift 11 and top 31, so a field of 16 becomes round(255 × 16 / 31) = 132
    // and 31 becomes 255.
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto top = (double) (mask >> shift);
    return (juce::uint8) juce::roundToInt (255.0 * (double) ((pixel & mask) >> shift) / top);
}
} // namespace

juce::Image grabScreen (const std::string& display, juce::Rectangle<int> area)
{
    auto* x = XOpenDisplay (display.c_str());
    if (x == nullptr)
        return {};
    const juce::ScopeGuard close { [x] { XCloseDisplay (x); } };

    const auto root = DefaultRootWindow (x);
    XWindowAttributes screen {};
    XGetWindowAttributes (x, root, &screen);
    // XGetImage is only asked for a non-empty area lying wholly inside the root window.
    if (area.isEmpty() || ! juce::Rectangle<int> (screen.width, screen.height).contains (area))
        return {};

    auto* pixels = XGetImage (x, root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    const juce::ScopeGuard destroy { [pixels] { XDestroyImage (pixels); } };

    // Left uncleared, since the loop below sets every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto p = XGetPixel (pixels, px, y);
            image.setPixelAt (px, y,
                              juce::Colour (channel (p, pixels->red_mask), channel (p, pixels->green_mask),
                                            channel (p, pixels->blue_mask)));
        }
    return image;
}

juce::Rectangle<int> windowOnScreen (const std::string& window, const std::vector<std::string>& env)
{
    constexpr int kXdotoolLimitMs = 20000;
    const auto shell = runProgram ({ "xdotool", "getwindowgeometry", "--shell", window }, env, kXdotoolLimitMs);
    if (! shell)
        return {};
    juce::StringPairArray values;
    // Only lines of the form KEY=VALUE are kept, split at the first '='.
    for (const auto& line : juce::StringArray::fromLines (juce::String (*shell)))
        if (line.containsChar ('='))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
             values["HEIGHT"].getIntValue() };
}

void countXErrorsInsteadOfExiting()
{
    // The handler is process-wide, so it covers every Display connection, including those JUCE
    // opens.
    XSetErrorHandler (reportXError);
}

int xErrorCount()
{
    return xErrors.load();
}
} // namespace vx9test
