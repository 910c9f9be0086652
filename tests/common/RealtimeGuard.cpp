/*
 * Counts, per thread, the heap allocations and lock or wait calls made while a RealtimeGuard is
 * alive on that thread. It replaces four pthread blocking functions and the global allocation
 * operators, plus malloc, calloc and realloc outside AddressSanitizer and ThreadSanitizer builds;
 * each replacement notes the call and forwards to the real function. The constructor zeroes the
 * counters and turns guarding on, the destructor turns it off, and a guard inside another resets
 * the counters and ends guarding for both when it goes.
 */
#include "common/RealtimeGuard.h"
#include "common/Sanitizers.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
// thread_local: calls made on other threads never reach this thread's counts.
thread_local bool guarding = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t blockingCount = 0;

void noteAllocation() noexcept
{
    if (guarding)
        ++allocationCount;
}

void noteBlocking() noexcept
{
    if (guarding)
        ++blockingCount;
}

template <typename Fn>
Fn realFunction (const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this object, the C library's own.
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}

using MutexFn = int (*) (pthread_mutex_t*);
using CondWaitFn = int (*) (pthread_cond_t*, pthread_mutex_t*);
using RwFn = int (*) (pthread_rwlock_t*);

// Resolved before main, outside any guarded region.
const MutexFn realMutexLock = realFunction<MutexFn> ("pthread_mutex_lock");
const CondWaitFn realCondWait = realFunction<CondWaitFn> ("pthread_cond_wait");
const RwFn realRdLock = realFunction<RwFn> ("pthread_rwlock_rdlock");
const RwFn realWrLock = realFunction<RwFn> ("pthread_rwlock_wrlock");
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    noteBlocking();
    // Falls back to a lookup on first call when locking happens before the namespace-scope
    // pointers are initialized.
    static const MutexFn fn = realMutexLock != nullptr ? realMutexLock : realFunction<MutexFn> ("pthread_mutex_lock");
    return fn (m);
}

extern "C" int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    noteBlocking();
    static const CondWaitFn fn = realCondWait != nullptr ? realCondWait
                                                         : realFunction<CondWaitFn> ("pthread_cond_wait");
    return fn (c, m);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    noteBlocking();
    static const RwFn fn = realRdLock != nullptr ? realRdLock : realFunction<RwFn> ("pthread_rwlock_rdlock");
    return fn (l);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteBlocking();
    static const RwFn fn = realWrLock != nullptr ? realWrLock : realFunction<RwFn> ("pthread_rwlock_wrlock");
    return fn (l);
}

#if ! defined(VX9_TEST_ASAN) && ! defined(VX9_TEST_TSAN)
// C allocations too (juce::HeapBlock uses malloc). Under AddressSanitizer and ThreadSanitizer
// their own allocator owns these names, so only the C++ allocation functions are counted there.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

// Forwards to glibc's internal entry, since this definition takes the malloc name itself.
extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
#endif

void* operator new (std::size_t size)
{
    noteAllocation();
    // A zero-size request gets one byte so each new still returns a distinct non-null pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // Delegating counts an array allocation once.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

void* operator new (std::size_t size, std::align_val_t align)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (align);
    // aligned_alloc wants a size that is a multiple of the alignment: size 10, alignment 64 rounds
    // to 64.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t align)
{
    return operator new (size, align);
}

void operator delete (void* p) noexcept
{
    // Deallocations are not counted; every new here took its memory from malloc or aligned_alloc,
    // so free releases it.
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

namespace vx9test
{
RealtimeGuard::RealtimeGuard()
{
    // Counters are reset before guarding starts so the count covers only this guard's span.
    allocationCount = 0;
    blockingCount = 0;
    guarding = true;
}

RealtimeGuard::~RealtimeGuard()
{
    guarding = false;
}

// Reads the calling thread's counter, so it must be called on the thread that made the guard.
std::size_t RealtimeGuard::allocations() const
{
    return allocationCount;
}

std::size_t RealtimeGuard::blockingCalls() const
{
    return blockingCount;
}
} // namespace vx9test
