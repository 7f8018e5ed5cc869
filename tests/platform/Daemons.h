#pragma once

#include "base/Process.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Helpers for tests that start daemons of their own: udev, a system bus,
// polkit, udisks. Each such daemon gets SIGTERM when the test process dies
// first, and is stopped by its process id on the way out.

// The first of the places a Debian package puts a program; empty when it is in none.
std::string Installed(std::initializer_list<const char*> places);

// Whether there is anything at path, a dangling symlink included.
bool Exists(const std::filesystem::path& path);

// Whether ready() holds within seconds, asking every 20 ms.
template <typename Ready>
bool WaitFor(Ready ready, int seconds = 10)
{
    for (int i = 0; i < seconds * 50; ++i) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A daemon's search path and locale, and the settings an instrumented build's programs need wherever they run.
std::vector<std::string> DaemonEnvironment();

// Starts argv in a process group of its own, its output in log; -1 when it cannot be started.
pid_t SpawnDaemon(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::filesystem::path& log);
// Ends a daemon SpawnDaemon started: politely, then for sure.
void StopDaemon(pid_t pid);

// The folders among paths that do not exist yet, for a daemon to make: on
// the way out they are removed with all they hold, and by the watcher of this
// process (see LoopDevice) should it die first.
class DaemonFolders {
public:
    explicit DaemonFolders(std::initializer_list<const char*> paths);
    ~DaemonFolders();
    DaemonFolders(const DaemonFolders&) = delete;
    DaemonFolders& operator=(const DaemonFolders&) = delete;

private:
    std::vector<std::filesystem::path> folders_;
};

// A udev daemon of the test's own. Refused where /run/udev exists: the
// machine's own daemon must not be disturbed, nor be mistaken for ours. On
// the way out it is stopped and what it made is removed: /run/udev, with its
// records, and the links under /dev.
class UdevDaemon {
public:
    // Its output goes to udevd.log in logFolder.
    explicit UdevDaemon(const std::filesystem::path& logFolder);
    ~UdevDaemon();
    UdevDaemon(const UdevDaemon&) = delete;
    UdevDaemon& operator=(const UdevDaemon&) = delete;

    // Why it could not be started; empty when it runs.
    const std::string& WhyNot() const { return whyNot_; }
    // Runs udevadm with args ({"settle"}).
    ProcessResult Admin(const std::vector<std::string>& args) const;

    // The daemon's event queue held while this lives: events wait and the
    // records stay as they were. It runs again on the way out, even when the
    // test fails.
    class HeldQueue {
    public:
        explicit HeldQueue(const UdevDaemon& udev);
        ~HeldQueue();
        HeldQueue(const HeldQueue&) = delete;
        HeldQueue& operator=(const HeldQueue&) = delete;

        // Why the queue could not be held; empty when it is.
        const std::string& Error() const { return error_; }

    private:
        const UdevDaemon& udev_;
        std::string error_;
    };

private:
    std::string Start(const std::filesystem::path& logFolder);
    void Stop();

    std::string whyNot_;
    std::string udevadm_;
    pid_t pid_ = -1;
    std::optional<DaemonFolders> made_;
};
