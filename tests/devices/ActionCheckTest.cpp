/*
 * Each test sets the devices the fake diskutil knows, rescans with Reopen, may then change those
 * devices so the scanned rows go stale, and empties the call log and the messages. Press then
 * selects a row and pushes a button. The checks compare the diskutil command lines the press ran,
 * the message it showed, the rows afterwards, and whether an info window opened.
 */
#include "FakeDiskutil.h"

#include <filesystem>

// Before Mount, Unmount or info acts on a row, "diskutil info ID" must still
// describe the volume the row names; an identifier that is no device name
// never reaches the tool. All through the real shell, grep and awk.
namespace {

namespace fs = std::filesystem;

// Adds button presses and the exact refusal texts the application is expected to show.
class ActionCheckTest : public FakeDiskutilTest {
protected:
    enum class Action { Mount, Unmount, Info };

    // Selects the row and presses the action's button.
    static void Press(int64_t row, Action action)
    {
        // The selection is cleared before the row is chosen, so the row is selected afresh even
        // when the previous case left that same row selected.
        List()->ListIndex(-1);
        List()->ListIndex(row);
        switch (action) {
        case Action::Mount: Main()->mountBtn()->Push(); break;
        case Action::Unmount: Main()->unmountBtn()->Push(); break;
        case Action::Info: Main()->infoBtn()->Push(); break;
        }
    }

    // The refusal text for an identifier that now holds another volume or none. For example,
    // OutOfDate("Alpha", "disk2") gives "Alpha (disk2)", a blank line, "The list is out of date:
    // disk2 no longer holds this volume.", then the hint to scan again. The diskutil failure is
    // appended only when one is given.
    static std::string OutOfDate(const std::string& row, const std::string& id, const std::string& failure = "")
    {
        return row + " (" + id + ")\n\nThe list is out of date: " + id +
               " no longer holds this volume.\n\nPress Scan... to read the list again." +
               (failure.empty() ? "" : "\n\ndiskutil info failed " + failure);
    }
    // The refusal text for when the info call itself failed, so nothing about the volume could be
    // learned; unlike OutOfDate, the failure is always part of it.
    static std::string Unchecked(const std::string& row, const std::string& id, const std::string& failure)
    {
        return row + " (" + id + ")\n\n" + id +
               " could not be checked, so no command was run.\n\ndiskutil info failed " + failure;
    }
};

TEST_F(ActionCheckTest, ARowActsOnlyWhileItsIdentifierStillNamesItsVolume)
{
    // Alpha starts unmounted and Beta mounted, so Mount fits row 0 and Unmount fits row 1.
    const std::vector<Row> scanned = {{"Alpha", "disk2", "No"}, {"Beta", "disk3", "Yes"}};
    struct Case {
        const char* name;
        std::vector<Row> devicesAfterTheScan;
        const char* infoFails;  // the status "diskutil info" fails with, or nullptr
        int64_t row;
        Action action;
        // The diskutil command lines the press must run, in order; the check always comes first.
        std::vector<std::string> calls;
        std::string message;  // empty: none
        // The Mounted column of the pressed row after the press.
        std::string mountedAfter;
    } cases[] = {
        {"same name, mount", scanned, nullptr, 0, Action::Mount, {"info disk2", "mount disk2"}, "", "Yes"},
        {"same name, unmount", scanned, nullptr, 1, Action::Unmount, {"info disk3", "unmount disk3"}, "", "No"},
        {"same name, info", scanned, nullptr, 1, Action::Info, {"info disk3"}, "", "Yes"},
        {"the volume was renamed",
         {{"Alpha New", "disk2", "No"}, {"Beta", "disk3", "Yes"}},
         nullptr,
         0,
         Action::Mount,
         {"info disk2"},
         OutOfDate("Alpha", "disk2"),
         "No"},
        {"another volume was given the identifier",
         {{"Beta", "disk2", "Yes"}},
         nullptr,
         0,
         Action::Mount,
         {"info disk2"},
         OutOfDate("Alpha", "disk2"),
         "No"},
        {"another volume was given the identifier, info",
         {{"Beta", "disk2", "Yes"}},
         nullptr,
         0,
         Action::Info,
         {"info disk2"},
         OutOfDate("Alpha", "disk2"),
         "No"},
        {"no entry any more",
         {{"Alpha", "disk2", "No"}},
         nullptr,
         1,
         Action::Unmount,
         {"info disk3"},
         OutOfDate("Beta", "disk3", "(exit status 1):\nCould not find disk: disk3"),
         "Yes"},
        {"the tool fails",
         scanned,
         "3",
         0,
         Action::Mount,
         {"info disk2"},
         Unchecked("Alpha", "disk2", "(exit status 3):\nUnable to reach the disk framework"),
         "No"},
        {"the tool fails, info",
         scanned,
         "1",
         1,
         Action::Info,
         {"info disk3"},
         Unchecked("Beta", "disk3", "(exit status 1):\nUnable to reach the disk framework"),
         "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the scanned devices, so every case starts from the same list whatever the
        // previous case changed.
        Devices(scanned);
        // Drops any failure status a previous case set, so only this case's infoFails applies.
        fs::remove(dir_ / "info-fails.txt");
        // Closes an info window an earlier Info case opened, so the check after the press sees
        // only this press's window.
        if (std::shared_ptr<Window> info = GetImplicitWindow(infoWindow::kRegistryName))
            info->Close();
        Reopen();
        ASSERT_EQ(Rows(), scanned);
        // From here on diskutil describes the devices as they are after the scan, while the rows
        // still show the scan.
        Devices(c.devicesAfterTheScan);
        if (c.infoFails)
            Write("info-fails.txt", c.infoFails);
        // Discards the "info -all" of the scan, so only the press's calls are compared.
        TakeCalls();
        messages.clear();

        Press(c.row, c.action);

        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // A refusal leaves the column as scanned: in "no entry any more", Beta stays "Yes"
        // although Unmount was pressed.
        EXPECT_EQ(Rows()[static_cast<size_t>(c.row)].mounted, c.mountedAfter);
        // With two rows, 1 - row is the row that was not pressed; it must be untouched.
        EXPECT_EQ(Rows()[static_cast<size_t>(1 - c.row)], scanned[static_cast<size_t>(1 - c.row)]);
        const bool ran = c.message.empty();
        // An info window may open only when an Info press was not refused.
        EXPECT_EQ(GetImplicitWindow(infoWindow::kRegistryName) != nullptr, ran && c.action == Action::Info);
        if (!ran) {
            EXPECT_EQ(List()->ListIndex(), c.row) << "a refusal leaves the selection alone";
        }
    }
}

// Two names whose extra lines cancel: one holds a carriage return, the other
// the node and mounted labels, so the three outputs agree in length while
// rows sit beside other devices' identifiers. No row may act on a device
// whose entry does not give its name.
TEST_F(ActionCheckTest, NamesWhoseExtraLinesCancelActOnNoOtherDevice)
{
    Devices({{"Old\rBackup", "disk2", "No"},
             {"Device Node: /dev/disk4s1 Mounted: Yes", "disk3", "No"},
             {"Data", "disk5", "No"},
             {"Secret", "disk4s1", "No"}});
    Reopen();
    // The carriage return splits one name over two rows, and the labels inside the second name
    // push the later identifiers up. As a result, row 1 carries disk3 and row 2 carries disk4s1,
    // the identifier of the device named Secret.
    ASSERT_EQ(Rows(), (std::vector<Row>{{"Old", "disk2", "No"},
                                        {"Backup", "disk3", "Name:"},
                                        {"DeviceNode:/dev/disk4s1", "disk4s1", "No"},
                                        {"Data", "disk5", "No"},
                                        {"Secret", "disk4s1", "No"}}))
        << "the crafted names no longer misalign the rows: the test shows nothing";
    const std::vector<Row> before = Rows();
    struct Case {
        int64_t row;
        Action action;
        std::vector<std::string> calls;
    } cases[] = {
        {0, Action::Mount, {"info disk2"}},   {1, Action::Unmount, {"info disk3"}}, {1, Action::Info, {"info disk3"}},
        {2, Action::Mount, {"info disk4s1"}}, {3, Action::Info, {"info disk5"}},    {4, Action::Info, {"info disk4s1"}},
    };
    TakeCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(before[static_cast<size_t>(c.row)].name);
        messages.clear();
        Press(c.row, c.action);
        EXPECT_EQ(TakeCalls(), c.calls);
        // Only rows 0 to 2 are misaligned, so only they must be refused, each with one message.
        const bool refused = c.row <= 2;
        EXPECT_EQ(messages.size(), refused ? 1u : 0u);
        EXPECT_EQ(Rows(), before);
    }
}

// Identifiers that are no device name: none of them reaches the disk tool,
// through any action, and none can run a command of its own.
TEST_F(ActionCheckTest, IdentifiersThatAreNoDeviceNameRunNothing)
{
    Devices({{"Data", "disk3", "No"}, {"Other", "disk4", "Yes"}});
    Reopen();
    // A file the shell commands hidden in the identifiers would create if one of them reached a
    // shell.
    const fs::path marker = dir_ / "MARKER";
    const std::string identifiers[] = {
        "", "-all", "--force", "a b", "disk9;touch " + marker.string(), "disk$(touch " + marker.string() + ")",
    };
    for (const std::string& identifier : identifiers) {
        for (Action action : {Action::Mount, Action::Unmount, Action::Info}) {
            SCOPED_TRACE("\"" + identifier + "\", action " + std::to_string(static_cast<int>(action)));
            // Writes the identifier straight into row 0's identifier cell, with no rescan.
            List()->Cell(0, 1, identifier);
            // Mount gets a row marked "No" and the other actions a row marked "Yes", so Mount and
            // Unmount each see a row they could act on.
            List()->Cell(0, 2, action == Action::Mount ? "No" : "Yes");
            TakeCalls();
            messages.clear();
            Press(0, action);
            // Not even the info check may run for such an identifier.
            EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
            EXPECT_EQ(messages, std::vector<std::string>{"Data (" + identifier + ")\n\n\"" + identifier +
                                                         "\" is not a device identifier, so no command was run."});
            EXPECT_FALSE(fs::exists(marker));
            EXPECT_EQ(GetImplicitWindow(infoWindow::kRegistryName), nullptr);
        }
    }
}

}  // namespace
