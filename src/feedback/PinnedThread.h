#pragma once

#include <functional>

namespace pinnedthread
{
/** Runs work on a detached thread of its own that keeps the plug-in's code loaded while it runs:
    the thread holds one more reference to the loaded image that contains this code, so a host
    that unloads the plug-in meanwhile cannot take the code from under it. An exception thrown
    by work is caught and ignored. The thread releases work, then, as its very last act, the
    image. Returns false (and runs nothing) when the image could not be found or referenced, or
    no thread could be started. Any thread. */
bool launch (std::function<void()> work);
} // namespace pinnedthread
