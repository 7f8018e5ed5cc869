/*
 * Starts a private udev daemon, D-Bus system bus, polkitd and udisksd for tests, and takes all of
 * them down again. The constructor runs Start, which checks what the machine has, then starts udev
 * and the bus, creates the test user and its polkit rule, starts polkitd and udisksd, and waits
 * until "udisksctl status" succeeds. Any step that fails returns a reason, which is kept in
 * whyNot_, and StopAll undoes whatever was done. Spawn records every pid in daemons_, so StopAll
 * can stop them newest first. Environment points each child process at the private bus socket.
 */
#include "UdisksSystem.h"

#include "platform/TextFile.h"

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// "@SOCKET@" is replaced with the socket path in Start. By default the policy denies method calls;
// the files included from /usr/share/dbus-1/system.d are what open up more.
const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=@SOCKET@</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
)";

}  // namespace

UdisksSystem::UdisksSystem()
{
    // Start stops at its first failure; StopAll then undoes that partial start at once, rather
    // than waiting for the destructor.
    whyNot_ = Start();
    if (!whyNot_.empty())
        StopAll();
}

UdisksSystem::~UdisksSystem()
{
    // This may be StopAll's second run after a failed start; by then daemons_ is empty and
    // userMade_ is false, so nothing is stopped or deleted twice.
    StopAll();
}

pid_t UdisksSystem::Spawn(const std::vector<std::string>& argv, const std::string& log)
{
    // A pid of zero or less is not recorded, so StopAll never signals it; each daemon's output
    // goes to its own log file in the temporary folder.
    pid_t pid = SpawnDaemon(argv, Environment(), folder_.Path() / log);
    if (pid > 0)
        daemons_.push_back(pid);
    return pid;
}

std::vector<std::string> UdisksSystem::Environment() const
{
    std::vector<std::string> environment = DaemonEnvironment();
    environment.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + bus_);
    return environment;
}

std::vector<std::string> UdisksSystem::AsUser(bool authorized, const std::vector<std::string>& argv) const
{
    // --clear-groups drops the supplementary groups, so the command holds no group of the test
    // process.
    std::vector<std::string> full = {"/usr/bin/setpriv", "--clear-groups"};
    if (authorized) {
        const passwd* entry = ::getpwnam(user_.c_str());
        // If the user cannot be looked up, this falls back to the same ids 65534 that the
        // unauthorized branch uses.
        full.push_back("--reuid=" + std::to_string(entry ? entry->pw_uid : 65534));
        full.push_back("--regid=" + std::to_string(entry ? entry->pw_gid : 65534));
    } else {
        full.insert(full.end(), {"--reuid=65534", "--regid=65534"});
    }
    // "--" ends setpriv's own options, so options in argv go to the command and are not read by
    // setpriv.
    full.push_back("--");
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::string UdisksSystem::Start()
{
    // Each check returns its reason instead of throwing; the constructor keeps the reason for
    // WhyNot.
    if (::geteuid() != 0 || !Exists("/dev/loop-control"))
        return "needs root and /dev/loop-control";
    const std::string busDaemon = Installed({"/usr/bin/dbus-daemon", "/bin/dbus-daemon"});
    const std::string polkitd = Installed({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"});
    const std::string udisksd = Installed({"/usr/libexec/udisks2/udisksd", "/usr/lib/udisks2/udisksd"});
    const std::string udisksctl = Installed({"/usr/bin/udisksctl"});
    if (busDaemon.empty() || polkitd.empty() || udisksd.empty() || udisksctl.empty() || !Exists("/usr/bin/setpriv") ||
        !Exists("/usr/sbin/useradd"))
        return "needs the Debian packages dbus-daemon, polkitd and udisks2 (scripts/install-deps.sh test)";
    if (!fs::is_directory("/etc/polkit-1/rules.d"))
        return "polkitd keeps no rules in /etc/polkit-1/rules.d here";
    // The machine's own daemon must not be disturbed, nor be mistaken for ours.
    if (Exists("/run/udisks2"))
        return "/run/udisks2 exists: a udisks daemon of the machine may run here";
    if (folder_.Path().empty())
        return "no temporary folder";

    // The folder becomes readable and searchable by everyone, so the test user and 65534 can reach
    // the diskutil copied into it.
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    std::error_code error;
    fs::copy_file(ToolPath("diskutil"), Diskutil(), error);
    if (error)
        return "cannot copy diskutil: " + error.message();
    // This is emplaced before any daemon starts, so StopAll's reset of made_ runs whichever later
    // step fails.
    made_.emplace({"/run/udisks2", "/run/mount"});

    // udev first: udisks learns about devices from it.
    udev_ = std::make_unique<UdevDaemon>(folder_.Path());
    if (!udev_->WhyNot().empty())
        return udev_->WhyNot();

    bus_ = (folder_.Path() / "bus").string();
    std::string config = kBusConfig;
    // 8 is the length of "@SOCKET@".
    config.replace(config.find("@SOCKET@"), 8, bus_);
    std::ofstream(folder_.Path() / "bus.conf") << config;
    // Success is judged by the socket file appearing, not by the spawn alone, since a daemon that
    // starts and then dies leaves no socket.
    if (Spawn({busDaemon, "--nofork", "--nopidfile", "--config-file=" + (folder_.Path() / "bus.conf").string()},
              "bus.log") < 0 ||
        !WaitFor([this] { return Exists(bus_); }))
        return "the system bus did not start";

    // The pid modulo 100000 keeps the name short: pid 1234567 gives "tvk-udisks-34567".
    user_ = "tvk-udisks-" + std::to_string(::getpid() % 100000);
    ProcessResult made = RunProcess({"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/", "--shell",
                                     "/usr/sbin/nologin", "--user-group", user_});
    if (made.status != 0)
        return "cannot create the test user: " + made.errorOutput;
    // This is set only after useradd succeeds, so StopAll never deletes a user that this object
    // did not create.
    userMade_ = true;
    rule_ = "/etc/polkit-1/rules.d/49-" + user_ + ".rules";
    // The rule allows every org.freedesktop.udisks2 action to user_ alone, so 65534 falls through
    // to the default policy.
    std::ofstream(rule_) << "// Test rule of the Tarnvik test suite; removed when the test ends.\n"
                            "polkit.addRule(function(action, subject) {\n"
                            "    if (action.id.indexOf(\"org.freedesktop.udisks2.\") == 0 && subject.user == \""
                         << user_ << "\")\n"
                         << "        return polkit.Result.YES;\n"
                            "});\n";
    // The rule is readable by everyone, so polkitd can load it.
    fs::permissions(rule_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // Both daemons get Environment(), so they register on the private bus and not on the machine's
    // own.
    if (Spawn({polkitd, "--no-debug"}, "polkitd.log") < 0 || Spawn({udisksd}, "udisksd.log") < 0)
        return "cannot start polkitd and udisksd";
    const std::vector<std::string> status = {udisksctl, "status"};
    // udisksctl status is retried until it succeeds; on timeout the reason carries both daemons'
    // logs.
    if (!WaitFor([&] { return RunProcess(status, Environment()).status == 0; }))
        return "udisksd did not answer on the bus: " + TextFile::Read(folder_.Path() / "udisksd.log").value_or("") +
               TextFile::Read(folder_.Path() / "polkitd.log").value_or("");
    return {};
}

std::string UdisksSystem::Announce(const std::string& node)
{
    const std::string name = fs::path(node).filename().string();
    // --settle makes udevadm wait until udev has handled the add event, before udisks is asked.
    ProcessResult added = udev_->Admin({"trigger", "--action=add", "--settle", "/sys/class/block/" + name});
    if (added.status != 0)
        return "udevadm trigger failed: " + added.errorOutput;
    const std::vector<std::string> info = {"/usr/bin/udisksctl", "info", "-b", node};
    bool known = WaitFor(
        [&] {
            ProcessResult shown = RunProcess(info, Environment());
            // The IdType line must be there and not blank: the padded label followed directly by a
            // newline means that udisks has not yet learned the file system.
            return shown.status == 0 && shown.output.find("IdType:                     ") != std::string::npos &&
                   shown.output.find("IdType:                     \n") == std::string::npos;
        },
        5);
    // An empty string means success.
    return known ? std::string() : "udisks did not learn what " + node + " holds";
}

void UdisksSystem::StopAll()
{
    // What udisks mounted for the user goes first; a folder is only ever removed when empty.
    std::error_code error;
    // Mounts under the media folder are lazily detached and their folders removed before the
    // daemons stop; rmdir removes only empty folders, so nothing inside a mount that is still busy
    // gets deleted.
    if (!user_.empty() && fs::is_directory(MediaFolder(), error)) {
        for (fs::directory_iterator it(MediaFolder(), error), end; !error && it != end; it.increment(error)) {
            ::umount2(it->path().c_str(), MNT_DETACH);
            ::rmdir(it->path().c_str());
        }
        ::rmdir(MediaFolder().c_str());
    }
    // Newest first: udisksd and polkitd, then the bus, then udevd.
    for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it)
        StopDaemon(*it);
    // These are cleared after stopping, so a second StopAll run signals no pid twice.
    daemons_.clear();
    udev_.reset();
    if (!rule_.empty())
        fs::remove(rule_, error);
    if (userMade_)
        RunProcess({"/usr/sbin/userdel", user_});
    // This is reset so that a second run does not delete the user again.
    userMade_ = false;
    // udisks' state: left behind it would describe devices that are gone.
    made_.reset();
}
