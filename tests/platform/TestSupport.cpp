/*
 * Helpers for the disk-tool tests: they run commands through /bin/sh or straight from the build's
 * tool folder, run a tool's command inside this process against a test tree, and build fake sysfs
 * trees. The sysfs writers are layered. WriteUnder makes the folders and writes one file.
 * WriteSysfsDevice adds dev, size and the sys/class/block link on top of it. WriteSysfsDisk and
 * WriteSysfsPartition then add diskseq, or partition and start. FakeSystem copies the "listing"
 * fixture into its temporary folder and makes device images there, keeping the first failure in
 * its error string rather than throwing.
 */
#include "TestSupport.h"

#include "LoopDevices.h"
#include "base/TextLines.h"
#include "platform/BlessCommand.h"
#include "platform/DiskutilCommand.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

ProcessResult RunShell(const std::string& line)
{
    return RunProcess({"/bin/sh", "-c", line});
}

ProcessResult RunTool(std::string_view name, std::vector<std::string> args)
{
    // The tool's full path becomes argv[0], and the caller's arguments follow untouched, so spaces
    // or quotes in them reach the tool as they are.
    args.insert(args.begin(), ToolPath(name).string());
    return RunProcess(args);
}

std::vector<std::string> Lines(std::string_view text)
{
    const std::vector<std::string_view> lines = SplitLines(text);
    // The views point into text, which may be a temporary, so they are copied into owned strings
    // before returning.
    return {lines.begin(), lines.end()};
}

size_t Count(std::string_view text, std::string_view needle)
{
    size_t count = 0;
    // Each search resumes just past the end of the previous match, so matches never overlap:
    // "aaaa" with needle "aa" counts 2, not 3.
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

ProcessResult RunToolOn(const fs::path& root, std::string_view name, const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    // Any name other than "bless" runs the diskutil command.
    auto run = name == "bless" ? BlessCommand::Run : DiskutilCommand::Run;
    // The command writes into the two string streams instead of the real stdout and stderr, so the
    // test gets the status and both texts as one ProcessResult.
    int status = run(SystemRoot(root), args, out, err);
    return {status, out.str(), err.str()};
}

ListingColumns ReadListingColumns(const std::string& diskutil)
{
    return ListingColumnsOf(diskutil + " info -all");
}

ListingColumns ListingColumnsOf(const std::string& listing)
{
    // The application's own command lines, word for word.
    ListingColumns columns;
    // awk joins fields 3 to 5 with no space between them, so "Volume Name: ROOT FS" becomes
    // "ROOTFS", and a name longer than three words loses the rest.
    columns.names = Lines(RunShell(listing + " | grep 'Volume Name:' | awk '{print $3 $4 $5}'").output);
    columns.nodes = Lines(RunShell(listing + " | grep 'Device Node:' | awk '{print $3 $4 $5}'").output);
    // Only field 2 is kept here, the value right after "Mounted:".
    columns.mounted = Lines(RunShell(listing + " | grep 'Mounted:' | awk '{print $2}'").output);
    return columns;
}

fs::path FixturePath(std::string_view name)
{
    return fs::path(PLATFORM_FIXTURE_DIR) / name;
}

fs::path ToolPath(std::string_view name)
{
    return fs::path(PLATFORM_TOOL_DIR) / name;
}

void WriteUnder(const fs::path& root, const std::string& file, const std::string& text)
{
    // The parent folders are made first, because an ofstream never creates folders and would
    // silently open nothing.
    fs::create_directories((root / file).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete once the function returns; a failed write is not reported.
    std::ofstream(root / file) << text;
}

namespace {

// Writes what sysfs has of a block device in its folder dir ("sdd/sdd1" under sys/block), and links
// sys/class/block/NAME to it, as the real one does.
void WriteSysfsDevice(const fs::path& root, const std::string& dir, const std::string& device, uint64_t sectors)
{
    WriteUnder(root, "sys/block/" + dir + "/dev", device + "\n");
    WriteUnder(root, "sys/block/" + dir + "/size", std::to_string(sectors) + "\n");
    // The link is named after the last path component, so dir "sdd/sdd1" gives
    // sys/class/block/sdd1, pointing to "../../block/sdd/sdd1".
    const fs::path link = root / "sys/class/block" / fs::path(dir).filename();
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    // An existing link is left alone, so writing the same device twice does not fail; every
    // filesystem error lands in error and is ignored.
    if (!fs::is_symlink(link, error))
        fs::create_directory_symlink("../../block/" + dir, link, error);
}

}  // namespace

void WriteSysfsDisk(const fs::path& root, const std::string& name, const std::string& device, uint64_t sectors,
                    uint64_t sequence)
{
    WriteSysfsDevice(root, name, device, sectors);
    WriteUnder(root, "sys/block/" + name + "/diskseq", std::to_string(sequence) + "\n");
}

void WriteSysfsPartition(const fs::path& root, const std::string& disk, const std::string& name,
                         const std::string& device, uint64_t number, uint64_t start, uint64_t sectors)
{
    // A partition's folder nests inside its disk's folder, as sysfs lays them out.
    const std::string dir = disk + "/" + name;
    WriteSysfsDevice(root, dir, device, sectors);
    WriteUnder(root, "sys/block/" + dir + "/partition", std::to_string(number) + "\n");
    WriteUnder(root, "sys/block/" + dir + "/start", std::to_string(start) + "\n");
}

FakeSystem::FakeSystem()
{
    std::error_code error;
    // copy_symlinks keeps the fixture's links as links instead of copying their targets.
    fs::copy(FixturePath("listing"), dir_.Path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        error_ = "cannot copy the fixture tree: " + error.message();
        return;
    }
    fs::create_directories(dir_.Path() / "dev", error);
    struct Image {
        const char* node;
        const char* type;
        const char* label;
    };
    // The images are made in this order, and the first failure stops the loop with its reason kept
    // in error_, so Error() is empty only when all four exist.
    for (const Image& image : {Image{"vda1", "ext4", "ROOT FS"}, Image{"loop2", "vfat", ""}, Image{"loop10", "", ""},
                               Image{"sdc", "ext4", "Device Node: x"}}) {
        error_ = MakeImage(dir_.Path() / "dev" / image.node, image.type, image.label, 2);
        if (!error_.empty())
            return;
    }
}
