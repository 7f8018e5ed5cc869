/*
 * Checks when the started program ends: with status 0 once its own close or hide takes the last
 * window off the screen, and not while another window is still shown. The fixture starts the
 * program with one scanned row and records its calls, so each case can count the "Quit 0" entries
 * that the trace records.
 */
#include "AppFixture.h"
#include "TraceRecord.h"

#include "about/aboutWindow.h"
#include "about/prefWindow.h"
#include "app/App.h"
#include "devices/infoWindow.h"
#include "devices/mainWindow.h"
#include "runtime/internal/NativeWindow.h"

#include <functional>

namespace {

// The program after its start-up, with one row to describe.
class LastWindow : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RunFrameworkInitialization(&LateStartup);
        // The three scan outputs hold one entry each, so they pair up into the single row MyDisk
        // on disk2s1.
        AnswerScan("MyDisk\n", "/dev/disk2s1\n", "No\n");
        // The answer gives the one volume name MyDisk, the row's own name, so a check of the row
        // against it finds the row unchanged.
        shell.Answer("diskutil info disk2s1", "   Device Node:   /dev/disk2s1\n   Volume Name:   MyDisk\n");
        // Recording begins before the application starts, so the start-up's own hides and quits
        // are counted too.
        trace.Start();
        RuntimeStartApplication();
    }

    static void UserCloses(const std::shared_ptr<Window>& window)
    {
        // Closes the native top window directly, not through Window's Close, so the window goes as
        // it does when the user closes it.
        window->NativeData()->top->close();  // as the window system's close button does
    }

    TraceRecord trace;
};

TEST_F(LastWindow, TheStartUpEndsWithTheMainWindowUpAndTheProgramRunning)
{
    EXPECT_TRUE(mainWindow::Instance()->IsVisible());
    EXPECT_GE(trace.Count("Window.Hide splash.splash"), 1) << "the splash went while the main window was being built";
    EXPECT_EQ(trace.Count("Quit 0"), 0);
}

// Each window of the program that closes or hides itself, once the user has
// closed the main window: the program ends with 0 when that one goes, not
// before. With the main window still up, nothing ends.
TEST_F(LastWindow, TheProgramEndsWhenItsOwnCloseTakesTheLastWindowOffScreen)
{
    const auto showInfo = [] {
        mainWindow::Instance()->theParsedResult()->ListIndex(0);
        mainWindow::Instance()->infoBtn()->Push();
        return std::shared_ptr<Window>(infoWindow::Instance());
    };
    const auto showAbout = [] {
        App::Instance()->DispatchMenuCommand("aboutMenu", 0);
        return std::shared_ptr<Window>(aboutWindow::Instance());
    };
    const auto showPreferences = [] {
        App::Instance()->DispatchMenuCommand("prefMenu");
        return std::shared_ptr<Window>(prefWindow::Instance());
    };
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<Window>()> show;
        std::function<void()> closeItself;
        bool mainWindowClosed;
        long quits;
    } cases[] = {
        {"info, OK", showInfo, [] { infoWindow::Instance()->PushButton1()->Push(); }, true, 1},
        {"preferences, OK (hides it)", showPreferences, [] { prefWindow::Instance()->PushButton1()->Push(); }, true, 1},
        {"about, a click on its background", showAbout,
         [] {
             // A mouse-down at 5,5 on the window itself, with no control as its source.
             aboutWindow::Instance()->RaiseEvent(WindowEvent::MouseDown, EventArgs{nullptr, 5, 5});
         },
         true, 1},
        {"about, the link", showAbout,
         [] { aboutWindow::Instance()->StaticText5()->RaiseEvent(LabelEvent::MouseDown); }, true, 1},
        {"about, the donation button", showAbout, [] { aboutWindow::Instance()->BevelButton1()->Push(); }, true, 1},
        {"info, OK, the main window still up", showInfo, [] { infoWindow::Instance()->PushButton1()->Push(); }, false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a quit asked for by an earlier case does not carry into this
        // one.
        ClearExitRequest();
        std::shared_ptr<Window> main = mainWindow::Instance();
        // Each case starts from the main window on screen.
        main->Show();
        std::shared_ptr<Window> shown = c.show();
        ASSERT_TRUE(shown->IsVisible());
        if (c.mainWindowClosed)
            UserCloses(main);
        EXPECT_EQ(main->IsClosed(), c.mainWindowClosed);
        // Another window is still shown at this point, so no quit may have been recorded yet.
        EXPECT_EQ(trace.Count("Quit 0"), 0) << "a window is still on screen";
        c.closeItself();
        EXPECT_FALSE(shown->IsVisible());
        // One quit when the main window was closed first, none when it is still up; either way the
        // exit code is 0.
        EXPECT_EQ(trace.Count("Quit 0"), c.quits);
        EXPECT_EQ(RuntimeExit(), 0);
        // Counts start again from zero for the next case.
        trace.Clear();
    }
}

}  // namespace
