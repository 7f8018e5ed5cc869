// Preloaded into a diskutil a test runs. Before the first unmount meant to
// unmount (an MNT_EXPIRE check is none), the process makes the folder
// TARNVIK_TEST_STEP_INTO names its working folder, so that mount is busy
// from then on: a process stepping in between the tool's check and its
// unmounts, at the same moment every run.
#include <dlfcn.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void StepInOnce()
{
    static bool done = false;
    const char* folder = std::getenv("TARNVIK_TEST_STEP_INTO");
    if (done || !folder)
        return;
    done = true;
    if (::chdir(folder) != 0)
        std::fprintf(stderr, "cannot step into %s\n", folder);
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int umount2(const char* target, int flags) noexcept
{
    static const auto next = Next<int (*)(const char*, int)>("umount2");
    if (!(flags & MNT_EXPIRE))
        StepInOnce();
    return next(target, flags);
}

extern "C" int umount(const char* target) noexcept
{
    static const auto next = Next<int (*)(const char*)>("umount");
    StepInOnce();
    return next(target);
}
