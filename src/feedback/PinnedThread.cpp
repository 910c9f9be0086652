#include "feedback/PinnedThread.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>

namespace pinnedthread
{
namespace
{
/** Takes one reference to the loaded image that contains this function, or returns nullptr.

    dladdr names the image by the path it was loaded from. A plug-in is a shared object, which
    dlopen of that path finds already loaded and references once more. In an executable (the
    tests, the command-line tool, the Standalone) the code lives in the main program, which
    dlopen cannot open by path (glibc refuses to load a position-independent executable a
    second time, and a non-PIE one would be a second copy); the main program is never unloaded
    anyway, and dlopen (nullptr) is the reference to it, so that is taken instead. The main
    program is told apart by its link map, not by its name. */
void* referenceOwnImage()
{
    Dl_info info {};
    link_map* ownMap = nullptr;
    if (dladdr1 (reinterpret_cast<const void*> (&referenceOwnImage), &info, reinterpret_cast<void**> (&ownMap),
                 RTLD_DL_LINKMAP)
            == 0
        || info.dli_fname == nullptr || ownMap == nullptr)
        return nullptr;

    void* const mainProgram = dlopen (nullptr, RTLD_LAZY);
    link_map* mainMap = nullptr;
    if (mainProgram != nullptr && dlinfo (mainProgram, RTLD_DI_LINKMAP, &mainMap) == 0 && mainMap == ownMap)
        return mainProgram;
    if (mainProgram != nullptr)
        dlclose (mainProgram);

    return dlopen (info.dli_fname, RTLD_LAZY);
}

/** The thread-specific key whose destructor drops an image reference.

    The reference must go only once none of the image's code runs any more on the thread: if it
    is the last one, dlclose unmaps the code, and returning into it would crash. Even a dlclose
    on the thread function's last line returns into that function, and std::thread destroys its
    state (code in this image) after the function. So the thread leaves the handle in this key
    and the C library calls dlclose on it while the thread exits, from its own code, after every
    frame of ours has returned. dlclose is called through the key's destructor type: the
    pointer argument is the same and the int it returns is ignored. The key is made once per
    load of the image and never deleted (its destructor is the C library's, so it stays valid
    after the image is gone). */
pthread_key_t* imageReleaseKey()
{
    static pthread_key_t key {};
    static const bool made = [] {
        const auto release = reinterpret_cast<void (*) (void*)> (reinterpret_cast<void (*)()> (&dlclose));
        return pthread_key_create (&key, release) == 0;
    }();
    return made ? &key : nullptr;
}
} // namespace

bool launch (std::function<void()> work)
{
    pthread_key_t* const releaseKey = imageReleaseKey();
    if (releaseKey == nullptr)
        return false;
    void* const image = referenceOwnImage();
    if (image == nullptr)
        return false;

    auto shared = std::make_shared<std::function<void()>> (std::move (work));
    try
    {
        std::thread ([shared, image, releaseKey]() mutable {
            try
            {
                (*shared)();
            }
            catch (...)
            {
            }
            shared.reset();
            // The reference goes as the thread exits (see imageReleaseKey). Should the key not
            // take it, the reference stays: the image then stays loaded, which is safe.
            pthread_setspecific (*releaseKey, image);
        }).detach();
    }
    catch (const std::system_error&)
    {
        dlclose (image);
        return false;
    }
    return true;
}
} // namespace pinnedthread
