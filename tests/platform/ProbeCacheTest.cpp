/*
 * Tests a cache of probed disk entries, keyed by what sysfs tells of a device and saved to a file.
 * The first test saves one entry, then reopens the cache and looks it up under changed keys and
 * clock values. The second test loosens the cache's permissions, or names its folder through a
 * symlink, and expects the lookup to refuse it. The last test builds a sysfs tree and two ext4
 * images under a temporary root, then runs two DiskList listings that share the cache, and checks
 * which names come from fresh probes.
 */
#include "TestSupport.h"

#include "LoopDevices.h"
#include "platform/DiskList.h"
#include "platform/ProbeCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One second on the cache's clock, which counts nanoseconds: t0 below is 1000 seconds.
constexpr int64_t kSecond = 1'000'000'000;

DiskEntry Probed(const std::string& label)
{
    DiskEntry entry;
    entry.content = Content::FileSystem;
    entry.label = label;
    entry.fileSystemType = "ext4";
    entry.uuid = "0c1f";
    return entry;
}

TEST(DiskProbeCache, ServesOnlyTheSameMediaForAFewSeconds)
{
    TempFolder dir;
    // In the key come the device number, the partition number, its first sector and its size. As
    // the cases below show, 42 changes when the disk is attached again and "0,0,0" changes after
    // writes.
    const ProbeCache::Key key{{259, 3}, 2, 34816, 16777216, 42, "0,0,0"};
    // A newline, a backslash sequence, a tab and a byte that is not UTF-8, all of which must come
    // back unchanged from the saved file.
    const std::string label = "A label\nwith \\x41 \t and\xff bytes";
    const int64_t t0 = 1000 * kSecond;
    {
        // This cache is dropped once saved, so the one made below has to read the entry back from
        // disk.
        ProbeCache cache(dir.Path() / "cache");
        cache.Store(key, Probed(label), t0);
        cache.Save(t0);
    }
    struct Case {
        const char* what;
        ProbeCache::Key key;
        int64_t now;
        bool served;
    };
    // The lifetime ends between 2.9 and 3.0 seconds after storing, and a clock earlier than the
    // entry is never served.
    const Case cases[] = {
        {"same media a moment later", key, t0 + kSecond, true},
        {"just within its lifetime", key, t0 + 2'900'000'000, true},
        {"past its lifetime", key, t0 + 3'000'000'000, false},
        {"clock before the entry", key, t0 - 1, false},
        {"attached again or new media", {{259, 3}, 2, 34816, 16777216, 43, "0,0,0"}, t0 + 1, false},
        {"another device", {{259, 4}, 2, 34816, 16777216, 42, "0,0,0"}, t0 + 1, false},
        // The partition table was read anew and the number went to another partition.
        {"another partition", {{259, 3}, 1, 34816, 16777216, 42, "0,0,0"}, t0 + 1, false},
        {"the partition moved", {{259, 3}, 2, 2048, 16777216, 42, "0,0,0"}, t0 + 1, false},
        {"another size", {{259, 3}, 2, 34816, 8388608, 42, "0,0,0"}, t0 + 1, false},
        {"written since", {{259, 3}, 2, 34816, 16777216, 42, "1,8,0"}, t0 + 1, false},
    };
    ProbeCache cache(dir.Path() / "cache");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiskEntry entry;
        // The label and other fields are checked only when the entry is served.
        EXPECT_EQ(cache.Find(c.key, entry, c.now), c.served);
        if (c.served) {
            EXPECT_EQ(entry.label, label);
            EXPECT_EQ(entry.content, Content::FileSystem);
            EXPECT_EQ(entry.fileSystemType, "ext4");
            EXPECT_EQ(entry.uuid, "0c1f");
        }
    }
}

TEST(DiskProbeCache, CacheAnyoneElseCanChangeIsNotTrusted)
{
    const ProbeCache::Key key{{7, 3}, 0, 0, 4096, 42, "0"};
    // The same clock value is used to store and to find, so age never decides these cases.
    const int64_t now = ProbeCache::Now();
    struct Case {
        const char* what;
        fs::perms folder;
        fs::perms file;
        bool throughSymlink;
        bool trusted;
    };
    const Case cases[] = {
        {"ours alone", fs::perms(0700), fs::perms(0600), false, true},
        {"a folder its group can write", fs::perms(0770), fs::perms(0600), false, false},
        {"a folder others can write", fs::perms(0702), fs::perms(0600), false, false},
        {"a file its group can write", fs::perms(0700), fs::perms(0620), false, false},
        {"a file others can write", fs::perms(0700), fs::perms(0602), false, false},
        {"ours alone, named through a symlink", fs::perms(0700), fs::perms(0600), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        {
            ProbeCache cache(dir.Path() / "cache");
            cache.Store(key, Probed("FROM CACHE"), now);
            cache.Save(now);
        }
        // Save makes both the folder and the file.
        ASSERT_TRUE(fs::exists(dir.Path() / "cache/probe-cache"));
        // Made for us alone.
        EXPECT_EQ(fs::status(dir.Path() / "cache").permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(dir.Path() / "cache/probe-cache").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        // The permissions are loosened only after the cache was saved with its own, so the lookup
        // alone decides.
        fs::permissions(dir.Path() / "cache", c.folder);
        fs::permissions(dir.Path() / "cache/probe-cache", c.file);
        // The link is made in every case but is used only in the one marked throughSymlink.
        fs::create_directory_symlink(dir.Path() / "cache", dir.Path() / "link");
        DiskEntry entry;
        // An entry that is fresh and matches the key is still refused when anyone but the owner
        // could change it.
        EXPECT_EQ(ProbeCache(dir.Path() / (c.throughSymlink ? "link" : "cache")).Find(key, entry, now), c.trusted);
    }
}

// What sysfs tells of a partition vdb1 on disk vdb, and of a whole disk vdc.
struct Counters {
    int writes = 0;
    int inFlight = 0;
    int discards = 0;
};
struct SysfsFacts {
    std::string device = "259:0";
    uint64_t number = 1;
    uint64_t start = 2048;
    uint64_t sectors = 4096;
    uint64_t sequence = 40;  // of vdb
    Counters partition;
    Counters disk;
    Counters vdc;
};

// Builds a line in the 17-field layout of a block device's stat file: writes go in field 5,
// sectors written (writes times 8) in field 7, requests in flight in field 9 and discards in field
// 12. With 2 writes, fields 5 to 7 read "2 0 16".
std::string StatLine(const Counters& c)
{
    return "5 0 40 1 " + std::to_string(c.writes) + " 0 " + std::to_string(c.writes * 8) + " 0 " +
           std::to_string(c.inFlight) + " 3 3 " + std::to_string(c.discards) + " 0 0 0 0 0\n";
}

TEST(DiskProbeCache, ListingProbesAfreshWhenAnythingTellsOfOtherContents)
{
    // Each time the file systems are made again behind the devices' backs, so
    // only what sysfs tells can keep the listing from the probes of a moment ago.
    TempFolder root;
    const fs::path& r = root.Path();
    // Writes vdb, its partition vdb1 and the whole disk vdc. vdc's sequence stays at 41, so only
    // its counters can change.
    auto place = [&](const SysfsFacts& f) {
        WriteSysfsDisk(r, "vdb", "254:16", 131072, f.sequence);
        WriteUnder(r, "sys/block/vdb/stat", StatLine(f.disk));
        WriteSysfsPartition(r, "vdb", "vdb1", f.device, f.number, f.start, f.sectors);
        WriteUnder(r, "sys/block/vdb/vdb1/stat", StatLine(f.partition));
        WriteSysfsDisk(r, "vdc", "254:32", 4096, 41);
        WriteUnder(r, "sys/block/vdc/stat", StatLine(f.vdc));
    };
    // Makes the file systems again at the same paths, leaving device numbers and sizes as they
    // were.
    auto label = [&](const std::string& name) {
        fs::create_directories(r / "dev");
        for (const char* node : {"dev/vdb1", "dev/vdc"})
            ASSERT_EQ(MakeImage(r / node, "ext4", name, 2), "");
    };
    // The names one listing shows for vdb1 and vdc.
    auto listed = [&](const fs::path& cache) {
        // Each listing is a new DiskList, so only the cache folder carries probes from one listing
        // to the next.
        DiskList disks{SystemRoot(r)};
        disks.UseProbeCache(cache);
        EXPECT_TRUE(disks.Load());
        disks.ProbeAll();
        std::vector<std::string> names;
        for (const char* id : {"vdb1", "vdc"})
            names.push_back(disks.Find(id) ? disks.Find(id)->VolumeName() : std::string("no ") + id);
        return names;
    };

    struct Case {
        const char* what;
        void (*change)(SysfsFacts&);
        bool partitionFresh;
        bool vdcFresh;
    };
    // partitionFresh and vdcFresh give the node that must be probed again. A change on vdb must
    // leave vdc served from the cache, and a change on vdc must leave vdb1 served from it.
    const Case cases[] = {
        {"nothing", [](SysfsFacts&) {}, false, false},
        {"a write through the disk's node", [](SysfsFacts& f) { f.disk.writes = 2; }, true, false},
        {"a discard through the disk's node", [](SysfsFacts& f) { f.disk.discards = 1; }, true, false},
        {"a write through the partition", [](SysfsFacts& f) { f.partition.writes = f.disk.writes = 2; }, true, false},
        // The counters may not tell yet.
        {"requests in flight on the partition", [](SysfsFacts& f) { f.partition.inFlight = 1; }, true, false},
        {"requests in flight on the disk", [](SysfsFacts& f) { f.disk.inFlight = 1; }, true, false},
        {"the disk attached again or its media changed", [](SysfsFacts& f) { f.sequence = 43; }, true, false},
        // The partition table was read anew.
        {"the partition starts elsewhere", [](SysfsFacts& f) { f.start = 34816; }, true, false},
        {"the partition has another number", [](SysfsFacts& f) { f.number = 2; }, true, false},
        {"the partition has another size", [](SysfsFacts& f) { f.sectors = 4000; }, true, false},
        {"the partition has another device number", [](SysfsFacts& f) { f.device = "259:7"; }, true, false},
        {"a write through a whole disk", [](SysfsFacts& f) { f.vdc.writes = 2; }, false, true},
        {"requests in flight on a whole disk", [](SysfsFacts& f) { f.vdc.inFlight = 1; }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder cache;
        SysfsFacts facts;
        place(facts);
        label("Before");
        // The first listing probes both nodes and fills the cache.
        ASSERT_EQ(listed(cache.Path()), (std::vector<std::string>{"Before", "Before"}));
        label("After");
        c.change(facts);
        place(facts);
        // With "nothing" changed, both names still read "Before", though the images now hold
        // "After".
        EXPECT_EQ(listed(cache.Path()),
                  (std::vector<std::string>{c.partitionFresh ? "After" : "Before", c.vdcFresh ? "After" : "Before"}));
    }
}

}  // namespace
