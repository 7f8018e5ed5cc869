/*
 * Starts and stops daemons for the tests. SpawnDaemon forks a child tied to the test process's
 * life and execs the program with a fixed environment, its output in a log; StopDaemon ends it.
 * DaemonFolders remembers which folders did not exist beforehand so they can be removed later.
 * UdevDaemon checks its preconditions, claims its folders, spawns udevd and waits for its control
 * socket. Its Stop kills the daemon before the folders are removed; HeldQueue pauses udev's event
 * queue through udevadm for as long as it lives.
 */
#include "Daemons.h"

#include "LoopDevices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// A fixed search path, so the daemons do not depend on the test's own PATH.
const char* const kSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace

std::string Installed(std::initializer_list<const char*> places)
{
    for (const char* place : places)
        if (::access(place, X_OK) == 0)
            return place;
    return {};
}

bool Exists(const fs::path& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling symlink counts as present; on an error,
    // the status reads as absent.
    return fs::exists(fs::symlink_status(path, error));
}

std::vector<std::string> DaemonEnvironment()
{
    std::vector<std::string> environment = {"PATH=" + std::string(kSearchPath), "LC_ALL=C.UTF-8", "HOME=/"};
    // Sanitizer settings are passed on only when the test process has them.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    return environment;
}

pid_t SpawnDaemon(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const fs::path& log)
{
    std::vector<char*> args = ExecPointers(argv);
    std::vector<char*> env = ExecPointers(environment);
    const std::string logPath = log.string();
    // Taken before fork so the child can tell whether its parent is still the test.
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid == 0) {
        // A daemon never outlives the test that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the signal would never come, so the child
        // exits instead.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup2 leaves the copies on 0, 1 and 2 open across exec, while the O_CLOEXEC originals
        // close.
        if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    return pid;
}

void StopDaemon(pid_t pid)
{
    ::kill(pid, SIGTERM);
    // 150 tries of 20 ms give the daemon 3 s to exit before SIGKILL.
    for (int i = 0; i < 150; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

DaemonFolders::DaemonFolders(std::initializer_list<const char*> paths)
{
    for (const char* path : paths) {
        // Folders that already exist are never taken, so they are never removed.
        if (!Exists(path)) {
            folders_.emplace_back(path);
            RemoveIfThisProcessDies(path);
        }
    }
}

DaemonFolders::~DaemonFolders()
{
    std::error_code error;
    for (const auto& folder : folders_) {
        // A removal error is ignored rather than thrown from the destructor.
        fs::remove_all(folder, error);
        TakeBackRemoval(folder);
    }
}

UdevDaemon::UdevDaemon(const fs::path& logFolder)
{
    whyNot_ = Start(logFolder);
    // Undoes whatever the failed start had set up.
    if (!whyNot_.empty())
        Stop();
}

UdevDaemon::~UdevDaemon()
{
    Stop();
}

std::string UdevDaemon::Start(const fs::path& logFolder)
{
    if (::geteuid() != 0)
        return "needs root";
    const std::string udevd = Installed({"/lib/systemd/systemd-udevd", "/usr/lib/systemd/systemd-udevd"});
    udevadm_ = Installed({"/usr/bin/udevadm", "/bin/udevadm"});
    if (udevd.empty() || udevadm_.empty())
        return "needs the Debian package udev (scripts/install-deps.sh test)";
    if (Exists("/run/udev"))
        return "/run/udev exists: a udev daemon of the machine may run here";
    // Claimed before the daemon runs, while the folders are still absent; after spawning they
    // would already exist and be skipped.
    made_.emplace({"/run/udev", "/dev/disk", "/dev/block", "/dev/char"});
    pid_ = SpawnDaemon({udevd}, DaemonEnvironment(), logFolder / "udevd.log");
    if (pid_ < 0 || !WaitFor([] { return Exists("/run/udev/control"); }))
        return "systemd-udevd did not start";
    return {};
}

void UdevDaemon::Stop()
{
    // Only a started daemon is stopped, so a second Stop after a failed start leaves any process
    // alone.
    if (pid_ > 0)
        StopDaemon(pid_);
    pid_ = -1;
    // Left behind, its records and links would describe devices that are gone.
    made_.reset();
}

ProcessResult UdevDaemon::Admin(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {udevadm_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, DaemonEnvironment());
}

UdevDaemon::HeldQueue::HeldQueue(const UdevDaemon& udev) : udev_(udev)
{
    ProcessResult held = udev_.Admin({"control", "--stop-exec-queue"});
    if (held.status != 0)
        error_ = "udevadm control --stop-exec-queue failed: " + held.errorOutput;
}

UdevDaemon::HeldQueue::~HeldQueue()
{
    udev_.Admin({"control", "--start-exec-queue"});
}
