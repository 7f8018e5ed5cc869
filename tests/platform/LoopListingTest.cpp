#include "TestSupport.h"

#include "Daemons.h"
#include "LoopDevices.h"
#include "base/TextLines.h"
#include "platform/DeviceNumber.h"
#include "platform/TextFile.h"
#include "platform/UdevRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kMedia = "/media";
// The volume names of this test process: its mounts never meet another run's.
const std::string kClaimed = TestName("PL CLAIMED");
const std::string kMulti = TestName("PL Multi");

// The value after a key such as "Mounted:" in an info entry.
std::string Field(const std::string& info, const std::string& key)
{
    for (const auto& line : Lines(info))
        if (line.rfind("   " + key, 0) == 0)
            return std::string(TrimSpace(line.substr(3 + key.size())));
    ADD_FAILURE() << "no " << key << " in " << info;
    return {};
}

std::string InfoOf(const std::string& id)
{
    auto info = RunTool("diskutil", {"info", id});
    EXPECT_EQ(info.status, 0) << info.errorOutput;
    return info.output;
}

TEST(DiskLoopListing, FileSystemOnNoDeviceIsNotTheDeviceItNames)
{
    if (const std::string why = WhyNoLoopDevices(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder images;
    ASSERT_EQ(MakeImage(images.Path() / "claimed.img", "ext4", kClaimed, 16), "");
    TempFolder claim;
    const fs::path point = kMedia / kClaimed;
    LoopDevice device(images.Path() / "claimed.img", point);
    ASSERT_EQ(device.Error(), "");
    const std::string id = device.Id();
    // Any file system can give a device's node as its source; a tmpfs still lives on no device.
    TmpfsMount claimed(claim.Path(), device.Node());
    ASSERT_EQ(claimed.Error(), "");
    const std::vector<std::string> onlyTheTmpfs = {claim.Path().string()};

    EXPECT_EQ(Field(InfoOf(id), "Mounted:"), "No");
    auto unmounted = RunTool("diskutil", {"unmount", id});
    EXPECT_EQ(unmounted.status, 0);
    EXPECT_EQ(unmounted.output, "Volume " + kClaimed + " on " + id + " is not mounted\n");
    EXPECT_EQ(MountTargets(device.Node()), onlyTheTmpfs);

    // Mounted for real, it shows its own mount, and unmounting it leaves the tmpfs alone.
    auto mounted = RunTool("diskutil", {"mount", id});
    ASSERT_EQ(mounted.status, 0) << mounted.errorOutput;
    EXPECT_EQ(mounted.output, "Volume " + kClaimed + " on " + id + " mounted\n");
    EXPECT_EQ(Field(InfoOf(id), "Mount Point:"), point.string());
    unmounted = RunTool("diskutil", {"unmount", id});
    EXPECT_EQ(unmounted.status, 0) << unmounted.errorOutput;
    EXPECT_EQ(unmounted.output, "Volume " + kClaimed + " on " + id + " unmounted\n");
    EXPECT_EQ(MountTargets(device.Node()), onlyTheTmpfs);
    EXPECT_FALSE(fs::exists(point));
}

TEST(DiskLoopListing, EveryDeviceOfABtrfsOverTwoIsMounted)
{
    if (const std::string why = WhyNoLoopDevices(); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = WhyNoBtrfs(); !why.empty())
        GTEST_SKIP() << why;
    TempFolder images;
    const fs::path point = kMedia / kMulti;
    BtrfsOverTwo btrfs(images.Path(), kMulti, point);
    ASSERT_EQ(btrfs.Error(), "");
    const LoopDevice& a = btrfs.First();
    const LoopDevice& b = btrfs.Second();

    auto mounted = RunTool("diskutil", {"mount", a.Id()});
    if (mounted.status != 0 && !KernelHas("btrfs"))
        GTEST_SKIP() << "the kernel has no btrfs: " << mounted.errorOutput;
    ASSERT_EQ(mounted.status, 0) << mounted.errorOutput;
    for (const LoopDevice* device : {&a, &b}) {
        SCOPED_TRACE(device->Id());
        const std::string info = InfoOf(device->Id());
        EXPECT_EQ(Field(info, "Mounted:"), "Yes");
        EXPECT_EQ(Field(info, "Mount Point:"), point.string());
        auto again = RunTool("diskutil", {"mount", device->Id()});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.output,
                  "Volume " + kMulti + " on " + device->Id() + " is already mounted at " + point.string() + "\n");
    }
    EXPECT_EQ(MountTargets(a.Node()), std::vector<std::string>{point.string()});
    EXPECT_TRUE(MountTargets(b.Node()).empty());

    auto unmounted = RunTool("diskutil", {"unmount", b.Id()});
    EXPECT_EQ(unmounted.status, 0) << unmounted.errorOutput;
    EXPECT_EQ(unmounted.output, "Volume " + kMulti + " on " + b.Id() + " unmounted\n");
    EXPECT_TRUE(MountTargets(a.Node()).empty());
    EXPECT_FALSE(fs::exists(point));
    for (const LoopDevice* device : {&a, &b})
        EXPECT_EQ(Field(InfoOf(device->Id()), "Mounted:"), "No") << device->Id();
}

// What a partition holds: its name, file system type and UUID.
struct Volume {
    std::string name;
    std::string type;
    std::string uuid;

    bool operator==(const Volume&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Volume& volume)
{
    return out << "{" << volume.name << ", " << volume.type << ", " << volume.uuid << "}";
}

// Partitions by number, each with its first sector, in the order they are added.
using Partitions = std::vector<std::pair<int, uint64_t>>;

// A loop device on an image with a table of three partitions of the same
// size, their file systems written into the image before it is attached, so
// nothing is ever written through the device: its write counters cannot tell
// them apart. The partitions are deleted and added again with delpart and
// addpart, as a partitioning tool has the kernel read a table anew.
class DiskLoopPartitions : public ::testing::Test {
protected:
    static constexpr uint64_t kLength = 32768;
    static constexpr uint64_t kFirst = 2048;
    static constexpr uint64_t kSecond = kFirst + kLength;
    static constexpr uint64_t kThird = kSecond + kLength;
    inline static const Partitions kInTheirOrder = {{1, kFirst}, {2, kSecond}, {3, kThird}};

    void SetUp() override
    {
        if (const std::string why = WhyNoLoopDevices(); !why.empty())
            GTEST_SKIP() << why;
        if (RunWithSbin("command -v sfdisk && command -v delpart && command -v addpart && command -v blkid").status !=
            0)
            GTEST_SKIP() << "needs sfdisk, delpart, addpart and blkid (util-linux)";
        const fs::path disk = images_.Path() / "gpt.img";
        ASSERT_EQ(MakeImage(disk, "", "", 56), "");
        std::string script = "label: gpt\\n";
        for (const auto& [number, start] : kInTheirOrder)
            script += "start=" + std::to_string(start) + ", size=" + std::to_string(kLength) + "\\n";
        auto table = RunWithSbin("printf '" + script + "' | sfdisk -q " + ShellWord(disk.string()));
        ASSERT_EQ(table.status, 0) << table.errorOutput;
        for (const auto& [type, name, start] :
             {std::tuple{"ext4", "HxOne", kFirst}, {"vfat", "HXTWO", kSecond}, {"ext2", "HxThree", kThird}}) {
            const fs::path image = images_.Path() / (std::string(name) + ".img");
            ASSERT_EQ(MakeImage(image, type, name, 16), "");
            auto copied = RunWithSbin("dd status=none conv=notrunc bs=512 seek=" + std::to_string(start) +
                                      " if=" + ShellWord(image.string()) + " of=" + ShellWord(disk.string()));
            ASSERT_EQ(copied.status, 0) << copied.errorOutput;
        }
        device_ = std::make_unique<LoopDevice>(disk, fs::path(), LoopDevice::Partitions::Read);
        ASSERT_EQ(device_->Error(), "");
    }

    std::string PartitionId(int number) const { return device_->Id() + "p" + std::to_string(number); }

    // The device number of a partition, as sysfs has it now.
    std::optional<DeviceNumber> DeviceOf(const std::string& id) const
    {
        auto text = TextFile::FirstLine("/sys/block/" + device_->Id() + "/" + id + "/dev");
        return text ? DeviceNumber::Parse(*text) : std::nullopt;
    }

    // Deletes every partition and adds these. Again and again, until the
    // kernel hands the ones added the device numbers the deleted ones had,
    // lowest first, as it does once it has freed them: only then does each
    // surely take a number another partition had. Skips the test when that
    // does not come within five seconds.
    void ReadAnew(const Partitions& partitions)
    {
        std::vector<DeviceNumber> before;
        const std::string prefix = device_->Id() + "p";
        std::error_code error;
        for (fs::directory_iterator it("/sys/block/" + device_->Id(), error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (auto number = name.starts_with(prefix) ? DeviceOf(name) : std::nullopt)
                before.push_back(*number);
        }
        std::sort(before.begin(), before.end());
        const std::string node = ShellWord(device_->Node());
        std::string line = "for p in /sys/block/" + device_->Id() + "/" + prefix + "*; do [ ! -e \"$p\" ] || delpart " +
                           node + " \"$(cat \"$p/partition\")\" || exit; done";
        for (const auto& [number, start] : partitions)
            line += " && addpart " + node + " " + std::to_string(number) + " " + std::to_string(start) + " " +
                    std::to_string(kLength);
        std::string failed;
        bool handedOutAgain = WaitFor(
            [&] {
                auto done = RunWithSbin(line);
                failed = done.status == 0 ? "" : done.errorOutput + " (" + line + ")";
                for (size_t i = 0; failed.empty() && i < partitions.size() && i < before.size(); ++i)
                    if (DeviceOf(PartitionId(partitions[i].first)) != before[i])
                        return false;
                return true;
            },
            5);
        ASSERT_EQ(failed, "");
        if (!handedOutAgain)
            GTEST_SKIP() << "the kernel did not hand the partitions' device numbers out again within five seconds";
    }

    // Each partition as info and the listing show it, and as blkid -p reads it.
    void ExpectEachAsOnDisk(const Partitions& partitions)
    {
        const ListingColumns listing = ReadListingColumns(ToolPath("diskutil").string());
        for (const auto& [number, start] : partitions) {
            const std::string id = PartitionId(number);
            SCOPED_TRACE(id);
            Volume onDisk;
            for (const auto& line : Lines(RunWithSbin("blkid -p -o export /dev/" + id).output)) {
                for (auto [key, field] :
                     {std::pair{"LABEL=", &onDisk.name}, {"TYPE=", &onDisk.type}, {"UUID=", &onDisk.uuid}})
                    if (line.rfind(key, 0) == 0)
                        *field = line.substr(std::string_view(key).size());
            }
            ASSERT_FALSE(onDisk.name.empty());
            const std::string info = InfoOf(id);
            EXPECT_EQ((Volume{Field(info, "Volume Name:"), Field(info, "File System Personality:"),
                              Field(info, "Volume UUID:")}),
                      onDisk);
            auto node = std::find(listing.nodes.begin(), listing.nodes.end(), "/dev/" + id);
            ASSERT_NE(node, listing.nodes.end());
            ASSERT_EQ(listing.names.size(), listing.nodes.size());
            EXPECT_EQ(listing.names[node - listing.nodes.begin()], onDisk.name);
        }
    }

    TempFolder images_;
    std::unique_ptr<LoopDevice> device_;
};

TEST_F(DiskLoopPartitions, ReadAnewAreNotTakenForEachOther)
{
    struct Case {
        const char* what;
        Partitions added;
    };
    const Case cases[] = {
        {"the second first", {{2, kSecond}, {1, kFirst}}},
        {"in their order", {{1, kFirst}, {2, kSecond}}},
        {"the first where the second was", {{1, kSecond}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAnew(kInTheirOrder);
        if (IsSkipped())
            return;
        // Remembered for a few seconds: the next listings of a scan follow within them.
        ASSERT_EQ(RunTool("diskutil", {"info", "-all"}).status, 0);
        ReadAnew(c.added);
        if (IsSkipped())
            return;
        ExpectEachAsOnDisk(c.added);
    }
}

TEST_F(DiskLoopPartitions, ReadAnewBeforeUdevCatchesUpAreNotTakenForEachOther)
{
    TempFolder logs;
    UdevDaemon udev(logs.Path());
    if (!udev.WhyNot().empty())
        GTEST_SKIP() << "no udev daemon for the test: " << udev.WhyNot();
    auto announced = udev.Admin({"trigger", "--action=add", "--settle", "/sys/class/block/" + device_->Id()});
    ASSERT_EQ(announced.status, 0) << announced.errorOutput;
    ReadAnew(kInTheirOrder);
    if (IsSkipped())
        return;
    ASSERT_EQ(udev.Admin({"settle"}).status, 0);
    for (const auto& [number, start] : kInTheirOrder) {
        auto record = UdevRecord::Load(SystemRoot(), DeviceOf(PartitionId(number)).value_or(DeviceNumber{}));
        ASSERT_TRUE(record && record->Partition()) << "udev has no record of " << PartitionId(number);
        EXPECT_EQ(record->Partition()->number, static_cast<uint64_t>(number));
        EXPECT_EQ(record->Partition()->startSector, start);
    }

    // Until the queue runs again udev handles none of the events of the table read anew.
    UdevDaemon::HeldQueue held(udev);
    ASSERT_EQ(held.Error(), "");
    const Partitions reversed(kInTheirOrder.rbegin(), kInTheirOrder.rend());
    ReadAnew(reversed);
    if (IsSkipped())
        return;
    // The first partition took the third's device number, and udev still has the third's record there.
    auto stale = UdevRecord::Load(SystemRoot(), DeviceOf(PartitionId(1)).value_or(DeviceNumber{}));
    ASSERT_TRUE(stale && stale->Partition());
    ASSERT_EQ(stale->Partition()->number, 3u);
    ExpectEachAsOnDisk(reversed);
}

}  // namespace
