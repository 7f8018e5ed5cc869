/*
 * Tests the device scan's text helpers against fixed command outputs. These helpers split outputs
 * into lines and read identifiers from them, count entries and check that parallel outputs pair
 * up, run the two name filter passes, and read the boot volume. They also decide which identifiers
 * may reach the disk tool and recheck a listed row against a fresh info answer. One helper runs
 * the names query's own grep and awk through /bin/sh, so the in-process name extraction is
 * compared with the real tools. Each test loops over a table and uses SCOPED_TRACE or a streamed
 * message, so a failure names its case.
 */
#include "scan/DeviceScan.h"

#include "base/Process.h"
#include "base/ShellWord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(DeviceScanColumns, EachOutputGivesItsColumnLineByLine)
{
    // One column of expected lines serves both NamesFrom and OutputLines, so the two must split
    // every output the same way.
    struct Case {
        const char* name;
        std::string output;
        Lines names;        // NamesFrom, and OutputLines for the mounted states
        Lines identifiers;  // IdentifiersFrom
    } cases[] = {
        {"line feeds, an empty last line after the last one",
         "A\n/dev/disk2s1\n",
         {"A", "/dev/disk2s1", ""},
         {"", "disk2s1", ""}},
        {"carriage returns",
         "/dev/disk2s1\r/dev/disk3\r",
         {"/dev/disk2s1", "/dev/disk3", ""},
         {"disk2s1", "disk3", ""}},
        {"carriage return and line feed", "/dev/disk2s1\r\nYes\r\n", {"/dev/disk2s1", "Yes", ""}, {"disk2s1", "", ""}},
        {"no line break after the last line", "/dev/disk2s1", {"/dev/disk2s1"}, {"disk2s1"}},
        {"blanks stay in the line, not in the identifier",
         " /dev/ disk2s1 \n",
         {" /dev/ disk2s1 ", ""},
         {"disk2s1", ""}},
        {"the third field only",
         "/dev/disk4/extra\ndisk2\n/dev\n",
         {"/dev/disk4/extra", "disk2", "/dev", ""},
         {"disk4", "", "", ""}},
        {"UTF-8 is kept whole", "Lüfter Daten\n", {"Lüfter Daten", ""}, {"", ""}},
        {"nothing printed", "", {""}, {""}},
    };
    // A final line break leaves a trailing empty line: "A\n/dev/disk2s1\n" gives three lines, and
    // "" gives one empty line. The identifier is the third '/'-separated field, trimmed: " /dev/
    // disk2s1 " splits into " ", "dev", " disk2s1 " and gives "disk2s1", while "disk2" has no
    // third field and gives "".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NamesFrom(c.output), c.names);
        EXPECT_EQ(OutputLines(c.output), c.names);
        EXPECT_EQ(IdentifiersFrom(c.output), c.identifiers);
    }
}

TEST(DeviceScanPairing, OutputsPairUpOnlyWhenTheyHoldAsManyEntries)
{
    struct Case {
        std::string output;
        size_t entries;
    } counts[] = {
        {"", 0},       {"A\n", 1},   {"A", 1},    {"A\nB", 2}, {"A\r\nB\r\n", 2},
        {"A\rB\r", 2}, {"A\n\n", 2}, {"\r\n", 1}, {"\n\r", 2},
    };
    // EntryCount ignores the empty line after the last break: "A\n" counts 1, "" counts 0 and
    // "A\n\n" counts 2. Only a carriage return directly followed by a line feed is one break, so
    // "\r\n" counts 1 and "\n\r" counts 2.
    for (const Case& c : counts)
        EXPECT_EQ(EntryCount(c.output), c.entries) << '"' << c.output << '"';

    struct Pairing {
        Lines outputs;
        bool pairUp;
    } pairings[] = {
        {{"A\nB\n", "/dev/a\n/dev/b\n", "No\nYes\n"}, true},
        {{"A\r\nB\r\n", "/dev/a\n/dev/b", "No\rYes\r"}, true},
        {{"", "", ""}, true},
        {{"A\n"}, true},
        {{}, true},
        {{"A\rB\n", "/dev/a\n", "No\n"}, false},
        {{"A\n", "/dev/a\n/dev/b\n", "No\n"}, false},
        {{"A\n", "/dev/a\n", "No\nYes\n"}, false},
        {{"A\n", "", "No\n"}, false},
    };
    // Outputs pair up when every one holds the same entry count, whatever breaks each uses. An
    // empty list, a single output or three empty outputs pair up. "A\rB\n" holds 2 entries against
    // 1 in "/dev/a\n", so that set does not.
    for (const Pairing& p : pairings)
        EXPECT_EQ(EntriesPairUp(p.outputs), p.pairUp) << ::testing::PrintToString(p.outputs);
}

TEST(DeviceScanFilter, EachPassRemovesItsOwnPrefixesWhateverTheCase)
{
    struct Case {
        const char* name;
        bool first, second;
    } cases[] = {
        {"Notapplicable", true, false}, {"NotappX", true, false},    {"notAPP", true, false},
        {"Preboot", false, true},       {"PREBOOX", false, true},    {"EFI", false, true},
        {"efidisk", false, true},       {"VM", false, true},         {"VMstore", false, true},
        {"Recovery", false, true},      {"recoveryHD", false, true}, {"VMé", false, true},
        {"MyDisk", false, false},       {"Notap", false, false},     {"Prebo", false, false},
        {"EF", false, false},           {"V", false, false},         {"Recover", false, false},
        {"Vé", false, false},           {"EFÏ", false, false},       {" VM", false, false},
    };
    // Each prefix must be present in full and is compared ignoring ASCII case only. "NotappX" is
    // removed but "Notap" stays, and "PREBOOX" is removed but "Prebo" stays. "VMé" is removed
    // while "EFÏ" stays, because Ï does not match I. A leading blank stops the match, so " VM"
    // stays.
    for (const Case& c : cases) {
        EXPECT_EQ(RemovedBy(FilterPass::First, c.name), c.first) << c.name;
        EXPECT_EQ(RemovedBy(FilterPass::Second, c.name), c.second) << c.name;
    }
}

TEST(DeviceScanFilter, TheSecondPassRemovesEmptyNamesOnly)
{
    // Only the second pass drops empty names; blanks and one-letter names survive both passes.
    EXPECT_TRUE(RemovedBy(FilterPass::Second, ""));
    EXPECT_FALSE(RemovedBy(FilterPass::First, ""));
    // Not a prefix test: a name of two characters or more stays.
    for (const char* name : {" ", "A", "Ab", "  "})
        EXPECT_FALSE(RemovedBy(FilterPass::Second, name)) << '"' << name << '"';
}

TEST(DeviceScanBootVolume, IsTheTrimmedThirdFieldOfWhatBlessPrints)
{
    struct Case {
        std::string output;
        std::string bootVolume;
    } cases[] = {
        {"/dev/disk1s1\n", "disk1s1"}, {"", ""}, {"/dev/vda", "vda"}, {" /dev/ disk3 \r\n", "disk3"}, {"disk1", ""},
    };
    // The boot volume is read like an identifier: the third '/'-separated field, trimmed of blanks
    // and the trailing "\r\n". A text without slashes, such as "disk1", gives "".
    for (const Case& c : cases)
        EXPECT_EQ(BootVolumeFrom(c.output), c.bootVolume) << c.output;
}

TEST(DeviceScanIdentifier, OnlyDeviceNamesReachTheDiskTool)
{
    // The accepted identifiers use letters, digits, '.', '_', ':' and '-' anywhere but first.
    // Rejected are a leading '-', which would read as an option, as well as blanks, shell
    // metacharacters, '/', quotes, non-ASCII letters, a trailing line break and the empty string.
    for (const char* identifier : {"disk2s1", "loop0", "nvme0n1p1", "md.0", "dm_1", "a:b", "x-all", "0"})
        EXPECT_TRUE(IsDeviceIdentifier(identifier)) << identifier;
    for (const char* identifier :
         {"", "-all", "--force", "-", "a b", "disk9;id", "disk$(id)", "disk`id`", "dïsk", "disk\n", "a/b", "'x'"})
        EXPECT_FALSE(IsDeviceIdentifier(identifier)) << identifier;
}

// What the scan's names query prints when "diskutil info -all" prints text:
// the query's own grep and awk, run for real.
std::string ThroughGrepAndAwk(const std::string& text)
{
    const std::string_view query = ScanQuery::kNames;
    // Keeps the query from its first '|' onward, so only the grep and awk stages run and the text
    // stands in for the tool's output.
    const std::string_view filters = query.substr(query.find('|'));
    // printf %s copies the quoted text as is, without reading escapes in it. LC_ALL pins the
    // locale that grep and awk use for the same bytes.
    const ProcessResult run = RunProcess(
        {"/bin/sh", "-c", "export LC_ALL=C.UTF-8; printf %s " + ShellWord(text) + " " + std::string(filters)});
    return run.output;
}

// The name check derives the name as the scan's names query does: the same
// text through the real grep and awk gives the same output.
TEST(DeviceScanNameCheck, NamesOutputIsWhatGrepAndAwkPrint)
{
    // The texts cover tabs, carriage returns, vertical tabs and form feeds, repeated or embedded
    // labels, another letter case or spacing of the label, a missing final break, and empty input.
    // Every one must give a value equal to what the shell prints.
    const char* const texts[] = {
        "   Device Identifier:  disk2s1\n   Volume Name:              My Disk\n   Mounted:  Yes\n",
        "   Volume Name:              One\n",
        "   Volume Name:              A Name Of Five Words\n",
        "\tVolume Name:\tTab\tSeparated\n",
        "Volume Name: x\n  Volume Name:   y z\n",
        "   Volume Name:   Gam\rma\n",
        "   Volume Name:   Device Node: /dev/disk1\n",
        "   Volume Name:   a Volume Name: b\n",
        "   Volume Name:\n",
        "   Volume Name:   Last line without a break",
        "   volume name:   lower case is another label\n   Volume  Name:  two blanks too\n",
        "   Volume Name:   vertical\vtab and\fform feed\n",
        "   Volume Name:   no\u00a0break space\n",
        "   Volume Name:   Lüfter Daten\n",
        "   Device Identifier:  disk2s1\n",
        "",
        "\n\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        const std::optional<std::string> names = NamesOutputOf(text);
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(*names, ThroughGrepAndAwk(text));
    }
}

TEST(DeviceScanNameCheck, TextGrepWouldCallBinaryGivesNoName)
{
    using namespace std::string_literals;
    // Texts holding a NUL, or bytes that make grep treat the input as binary, give no names
    // output. The same text never confirms a row, even when a readable "ok" name comes before the
    // binary part.
    const std::string texts[] = {"   Volume Name:   a\0b\n"s, "   Volume Name:   caf\xe9\n",
                                 "   Volume Name:   ok\n   Serial: \xff\xfe\n"};
    for (const std::string& text : texts) {
        EXPECT_EQ(NamesOutputOf(text), std::nullopt) << ::testing::PrintToString(text);
        EXPECT_NE(CheckRow(0, text, {}, "ok"), RowCheck::StillNamed);
    }
}

TEST(DeviceScanNameCheck, TheEntryMustStillGiveExactlyTheRowsName)
{
    // Builds one info entry in the tool's layout, with the given volume name in its Volume Name
    // line.
    const auto entry = [](const std::string& name) {
        return "   Device Identifier:  disk4s1\n   Device Node:  /dev/disk4s1\n   Volume Name:  " + name +
               "\n   Mounted:  No\n";
    };
    struct Case {
        const char* name;
        std::string info;
        std::string rowName;
        bool stillNamed;
    } cases[] = {
        {"the same name", entry("My Disk"), "MyDisk", true},
        {"another volume took the identifier", entry("TvkReuseB"), "TvkReuseA", false},
        {"no entry", "", "MyDisk", false},
        {"an entry without a name", "   Device Identifier:  disk4s1\n", "MyDisk", false},
        {"half of another volume's name", entry("Old Backup"), "Backup", false},
        {"a name split by a carriage return", entry("Back\rup"), "Back", false},
        {"two names", entry("Backup") + entry("Backup"), "Backup", false},
        {"letter case counts", entry("mydisk"), "MyDisk", false},
        {"words beyond the third are not compared", entry("A B C D"), "ABC", true},
    };
    // A row stays named only when the answer holds exactly one name and, with its blanks removed,
    // that name equals the row name letter for letter. "My Disk" matches "MyDisk", but two entries
    // or "mydisk" do not. Only the first three words count, so "A B C D" matches "ABC".
    for (const Case& c : cases)
        EXPECT_EQ(CheckRow(0, c.info, {}, c.rowName) == RowCheck::StillNamed, c.stillNamed) << c.name;
}

// Only an answer that shows the device changed calls the list out of date;
// a tool that failed for another reason, or answered in what is not text,
// leaves the row unchecked.
TEST(DeviceScanNameCheck, OnlyAnAnswerShowingAChangeCallsTheListOutOfDate)
{
    using namespace std::string_literals;
    // Serves both as a successful answer and as output printed before a failure, which must not
    // confirm the row.
    const std::string named = "   Device Node:  /dev/disk4s1\n   Volume Name:  MyDisk\n";
    const struct Case {
        const char* name;
        int status;
        std::string output;
        std::string errorOutput;
        RowCheck check;
    } cases[] = {
        {"the row's name", 0, named, "", RowCheck::StillNamed},
        {"another name", 0, "   Volume Name:  Other\n", "", RowCheck::OutOfDate},
        {"no name", 0, "   Device Node:  /dev/disk4s1\n", "", RowCheck::OutOfDate},
        {"no such device", 1, "", "Could not find disk: disk4s1\n", RowCheck::OutOfDate},
        {"no such device, said on the output", 1, "could not find disk: disk4s1\n", "", RowCheck::OutOfDate},
        {"the tool could not reach the disks", 1, "", "Unable to reach the disk framework\n", RowCheck::Unchecked},
        {"the tool failed after describing the row", 1, named, "", RowCheck::Unchecked},
        {"the shell could not start the tool", 127, "", "sh: 1: diskutil: not found\n", RowCheck::Unchecked},
        {"an answer that is not text", 0, "   Volume Name:   My\0Disk\n"s, "", RowCheck::Unchecked},
    };
    // With status 0 the name is compared, and an answer without the row's name is OutOfDate. A
    // nonzero status is OutOfDate only when either stream says "could not find disk", in any
    // letter case. Any other failure is Unchecked, whether it is status 127 or a failure after a
    // full description, and so is an answer holding a NUL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckRow(c.status, c.output, c.errorOutput, "MyDisk"), c.check);
    }
}

}  // namespace
