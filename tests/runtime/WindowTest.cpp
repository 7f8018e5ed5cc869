/*
 * Tests the runtime's window lifecycle, events, layout, menus, thread checks and casts against
 * real Qt widgets. probeWindow is built the way the application builds its windows: its event
 * table binds Layout, CreateControls, Open and CancelClose. Static fields let each test steer it
 * (onOpen, onAction, resizeable, refuseClose) and record the order of calls (log). WindowLifecycle
 * resets those statics in SetUp, because they outlive every window. Table-driven tests run their
 * steps in order on shared state, so each step's result depends on the ones before it. TraceRecord
 * counts "Quit 0" entries to see when the program would end.
 */
#include "RuntimeFixture.h"
#include "TraceRecord.h"

#include "runtime/Application.h"
#include "runtime/Dialogs.h"
#include "runtime/Label.h"
#include "runtime/Listbox.h"
#include "runtime/MenuItem.h"
#include "runtime/Pause.h"
#include "runtime/PushButton.h"
#include "runtime/TextArea.h"
#include "runtime/Window.h"
#include "runtime/internal/NativeControl.h"
#include "runtime/internal/NativeWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

namespace {

using namespace std::string_literals;

// A small window built the way the application builds its windows: a
// window block, then controls created in order with their blocks and handlers.
class probeWindow : public Window {
public:
    // GetImplicitWindow finds the instance under this name while it is open; Close removes it, as
    // the close test checks.
    static constexpr std::string_view kRegistryName = "probeWindow.probeWindow";
    // This returns the registered instance, or builds and registers a new one; a second call
    // builds nothing.
    static std::shared_ptr<probeWindow> Instance() { return ImplicitWindow<probeWindow>(); }
    probeWindow() : Window(kRegistryName) {}

    // These statics are shared by every instance and every test, so SetUp clears them before each
    // test.
    static inline std::vector<std::string> log;
    static inline std::function<void(probeWindow&)> onOpen;
    // Layout reads this while the window is built, so a test must set it before the first Instance
    // call.
    static inline bool resizeable = true;
    static inline bool refuseClose = false;  // what its CancelClose answers

    void Layout()
    {
        log.push_back("Layout");
        // The 200x150 minimum and 400x600 maximum are the limits that the edge-lock test's clamped
        // cases run into.
        SetProperties(*this, BlockBuilder("Window")("Width", 300)("Height", 200)("MinWidth", 200)("MinHeight", 150)(
                                 "MaxWidth", 400)("MaxHeight", 600)("Title", "Probe")("Resizeable", resizeable));
    }
    void CreateControls()
    {
        log.push_back("CreateControls");
        // Each control is made, constructed and added by name before its block is applied, because
        // ControlByName finds it only after AddControl.
        auto text = New<Label>();
        text->Constructor();
        AddControl(text, "text");
        SetProperties(*ControlByName("text"),
                      BlockBuilder("Label")("Name", "text")("Left", 10)("Top", 10)("Width", 100)("Height", 20)(
                          "LockLeft", true)("LockTop", true)("Text", "initial"));
        auto list = New<Listbox>();
        list->Constructor();
        AddControl(list, "list");
        // The list is locked on all four edges, so it stretches with the window, while the button
        // is locked right and bottom, so it keeps its size and moves.
        SetProperties(*ControlByName("list"),
                      BlockBuilder("Listbox")("Name", "list")("Left", 10)("Top", 40)("Width", 280)("Height", 100)(
                          "LockLeft", true)("LockTop", true)("LockRight", true)("LockBottom", true)("ColumnCount", 2));
        auto button = New<PushButton>();
        button->Constructor();
        AddControl(button, "button");
        SetProperties(*ControlByName("button"),
                      BlockBuilder("PushButton")("Name", "button")("Left", 200)("Top", 160)("Width", 80)("Height", 20)(
                          "LockRight", true)("LockBottom", true)("Caption", "Press"));
        // The Action handler is bound after the button's block, once the control is registered
        // under "button".
        RuntimeAddEventHandler(ControlByName("button"), PushButtonEvent::Action,
                               RuntimeCreateDelegate(this, &probeWindow::button_Action));
    }
    void Event_Open()
    {
        // This records whether the registry already holds this window during its own Open, and how
        // many controls exist (3 when the build went in order).
        log.push_back("Open registered=" + std::string(GetImplicitWindow(kRegistryName).get() == this ? "yes" : "no") +
                      " controls=" + std::to_string(Controls().size()));
        // The hook runs after the log entry, so Open is logged even when the hook hides or closes
        // the window.
        if (onOpen)
            onOpen(*this);
    }
    void button_Action(std::shared_ptr<PushButton> button)
    {
        // The edge-lock and disabled-button tests count this "Action Press" entry.
        log.push_back("Action " + button->Caption());
        if (onAction)
            onAction(*this);
    }
    static inline std::function<void(probeWindow&)> onAction;

    // ControlAccessor throws NilObjectException for an unknown name or a null window, as the cast
    // test checks.
    std::shared_ptr<Label> text() const { return ControlAccessor<Label>(this, "text"); }
    std::shared_ptr<Listbox> list() const { return ControlAccessor<Listbox>(this, "list"); }
    std::shared_ptr<PushButton> button() const { return ControlAccessor<PushButton>(this, "button"); }

protected:
    const EventTableType& EventTable() const override
    {
        static const EventTableType table = {
            BindEvent(WindowEvent::Layout, &probeWindow::Layout),
            BindEvent(WindowEvent::CreateControls, &probeWindow::CreateControls),
            BindEvent(WindowEvent::Open, &probeWindow::Event_Open),
            {WindowEvent::CancelClose, [](Window&, const EventArgs&) { return refuseClose; }}};
        return table;
    }
};

class WindowLifecycle : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // The statics are reset here, since an earlier test may have left its hooks and flags
        // behind.
        probeWindow::log.clear();
        probeWindow::onOpen = nullptr;
        probeWindow::onAction = nullptr;
        probeWindow::resizeable = true;
        probeWindow::refuseClose = false;
    }
    void TearDown() override
    {
        // The hooks are cleared before the base TearDown, so lambdas that capture this test's
        // locals by reference are not called while the runtime tears the windows down.
        probeWindow::onOpen = nullptr;
        probeWindow::onAction = nullptr;
        RuntimeTest::TearDown();
    }
};

TEST_F(WindowLifecycle, BuildsInOrderAndIsRegisteredByItsOpenEvent)
{
    auto window = probeWindow::Instance();
    // The Open entry shows that the window is already registered and holds all three controls when
    // Open runs.
    EXPECT_EQ(probeWindow::log,
              (std::vector<std::string>{"Layout", "CreateControls", "Open registered=yes controls=3"}));
    EXPECT_TRUE(window->IsVisible()) << "a block with Visible shows the window once built";
    EXPECT_EQ(window->Title(), "Probe");
    EXPECT_EQ(probeWindow::Instance(), window);
    EXPECT_EQ(probeWindow::log.size(), 3u) << "a second access builds nothing";
}

TEST_F(WindowLifecycle, AnOpenHandlerThatAsksForItsOwnWindowGetsItself)
{
    std::shared_ptr<probeWindow> seen;
    // Instance called during Open returns the window being built rather than building a second
    // one, so only one window is registered.
    probeWindow::onOpen = [&](probeWindow&) { seen = probeWindow::Instance(); };
    auto window = probeWindow::Instance();
    EXPECT_EQ(seen, window);
    EXPECT_EQ(RegisteredWindows().size(), 1u);
}

TEST_F(WindowLifecycle, HideKeepsTheWindowAndItsControls)
{
    auto window = probeWindow::Instance();
    window->text()->Text("changed");
    window->list()->AddRow({"a", "b"});
    // Hide keeps the registration, so the next Instance returns the same object with its edited
    // state and runs no second Open.
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    auto again = probeWindow::Instance();
    EXPECT_EQ(again, window);
    EXPECT_EQ(again->text()->Text(), "changed");
    EXPECT_EQ(again->list()->ListCount(), 1);
    EXPECT_EQ(probeWindow::log.size(), 3u) << "no second Open";
    again->Show();
    EXPECT_TRUE(again->IsVisible());
}

TEST_F(WindowLifecycle, CloseUnregistersAndTheNextAccessBuildsAnew)
{
    auto window = probeWindow::Instance();
    window->text()->Text("old");
    // Close unregisters the window; Show and Hide on the closed object afterwards change nothing.
    window->Close();
    EXPECT_EQ(GetImplicitWindow(probeWindow::kRegistryName), nullptr);
    EXPECT_TRUE(RegisteredWindows().empty());
    EXPECT_FALSE(window->IsVisible());

    window->Show();  // does nothing on a closed window
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(GetImplicitWindow(probeWindow::kRegistryName), nullptr);

    auto fresh = probeWindow::Instance();
    EXPECT_NE(fresh, window);
    EXPECT_EQ(fresh->text()->Text(), "initial");
    // Two Open entries in the log show that the second access ran a full new build.
    EXPECT_EQ(std::count(probeWindow::log.begin(), probeWindow::log.end(), "Open registered=yes controls=3"), 2);
}

TEST_F(WindowLifecycle, AHandlerGoesOnAfterClosingItsOwnWindow)
{
    std::string textAfterClose;
    std::shared_ptr<Label> kept;
    // kept holds the label, so the Label object stays usable after its window and native widget
    // are gone.
    probeWindow::onAction = [&](probeWindow& self) {
        kept = self.text();
        probeWindow::Instance()->Close();
        // Flushing deferred deletes inside the handler makes the native widgets really disappear
        // before the label is read and set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the native side really goes
        textAfterClose = kept->Text();
        kept->Text("still settable");
    };
    // The test holds only a weak_ptr here, so once the handler returns nothing should keep the
    // closed window alive.
    std::weak_ptr<probeWindow> weak = probeWindow::Instance();
    probeWindow::Instance()->button()->Push();
    EXPECT_EQ(textAfterClose, "initial");
    EXPECT_EQ(kept->Text(), "still settable");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired()) << "nobody holds the closed window any more";
    // An empty message list shows that no exception escaped the handler.
    EXPECT_TRUE(messages.empty());
}

// A second window, with no block: it is shown only when asked.
class plainWindow : public Window {
public:
    static constexpr std::string_view kRegistryName = "plainWindow.plainWindow";
    plainWindow() : Window(kRegistryName) {}
};

// The window system's close button closes the window as Close does, unless
// its CancelClose refuses; the program ends, with status 0, once the user has
// closed the last window on screen. A hidden window does not keep it running.
TEST_F(WindowLifecycle, TheUserClosingTheLastWindowOnScreenEndsTheProgram)
{
    TraceRecord trace;
    trace.Start();
    std::shared_ptr<probeWindow> probe = probeWindow::Instance();
    std::shared_ptr<plainWindow> other = ImplicitWindow<plainWindow>();
    other->Show();
    // Calling close() on the native top-level acts as the window system's close button would.
    auto closeButton = [](const std::shared_ptr<Window>& window) { window->NativeData()->top->close(); };
    const struct Step {
        const char* name;
        std::function<void()> act;
        bool probeClosed;
        long quits;
    } steps[] = {
        {"refused by CancelClose",
         [&] {
             probeWindow::refuseClose = true;
             closeButton(probe);
         },
         false, 0},
        {"another window on screen",
         [&] {
             probeWindow::refuseClose = false;
             closeButton(probe);
         },
         true, 0},
        {"the other window only hidden",
         [&] {
             // The previous step closed probe, so Instance builds a fresh one; other is then
             // hidden, which leaves no window on screen and gives one quit.
             probe = probeWindow::Instance();
             other->Hide();
             closeButton(probe);
         },
         true, 1},
    };
    // The steps share probe, other and the trace, so their order matters; each step clears the
    // trace and counts only its own quits.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        trace.Clear();
        step.act();
        EXPECT_EQ(probe->IsClosed(), step.probeClosed);
        EXPECT_EQ(trace.Count("Quit 0"), step.quits);
    }
    EXPECT_FALSE(other->IsClosed());
    // The quit recorded in the third step left an exit status of 0.
    EXPECT_EQ(RuntimeExit(), 0);
}

// An application whose Open event puts a window up and takes it down again
// before the default window exists, as a splash does.
class splashingApp : public Application {
protected:
    const EventTableType& EventTable() const override
    {
        // The splash is shown and hidden before any other window exists; the step that registers
        // this application expects no quit from it.
        static const EventTableType table = {{ApplicationEvent::Open, [](Application&) {
                                                  std::shared_ptr<plainWindow> splash = ImplicitWindow<plainWindow>();
                                                  splash->Show();
                                                  splash->Hide();
                                                  return false;
                                              }}};
        return table;
    }
};

// The program's own Hide or Close counts as the user's close does, once the
// handler that did it has returned: a handler that closes one window and
// shows another leaves the program running. During the start-up nothing
// ends it, and neither does the runtime tidying windows away outside any
// handler.
TEST_F(WindowLifecycle, TheProgramTakingTheLastWindowOffScreenEndsItOnceItsHandlerReturns)
{
    TraceRecord trace;
    trace.Start();
    // The action runs inside the button's Action handler, which is the "handler" case the quit
    // rules depend on.
    const auto pushProbe = [](std::function<void(probeWindow&)> action) {
        probeWindow::onAction = std::move(action);
        probeWindow::Instance()->button()->Push();
    };
    const struct Step {
        const char* name;
        std::function<void()> act;
        long quits;
    } steps[] = {
        {"a start-up that hides its splash before the default window is up",
         [] {
             // Start-up with a splash that is shown and then hidden: no quit, though no window is
             // on screen for a moment.
             RuntimeRegisterAppObject(std::make_shared<splashingApp>());
             RunFrameworkInitialization([] { probeWindow::Instance(); });
             RuntimeStartApplication();
         },
         0},
        {"a handler closing its window, then showing another",
         [&] {
             // Closing and then showing another window within one handler leaves a window on
             // screen once it returns, so no quit.
             pushProbe([](probeWindow& self) {
                 self.Close();
                 ImplicitWindow<plainWindow>()->Show();
             });
         },
         0},
        {"a handler hiding the last window",
         [&] {
             // The plain window is closed outside any handler, and then the handler hides probe,
             // the last window on screen, which gives one quit.
             ImplicitWindow<plainWindow>()->Close();
             pushProbe([](probeWindow& self) { self.Hide(); });
         },
         1},
        {"a handler closing the last window",
         [&] {
             // probe was only hidden in the previous step, so it is shown again before the handler
             // closes it.
             probeWindow::Instance()->Show();
             pushProbe([](probeWindow& self) { self.Close(); });
         },
         1},
        {"the runtime closing the last window outside any handler",
         [] {
             // The runtime closing every window outside a handler must not end the program.
             probeWindow::Instance();
             CloseAllWindows();
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        trace.Clear();
        // A quit requested by the previous step would otherwise carry over into this one.
        ClearExitRequest();
        step.act();
        EXPECT_EQ(trace.Count("Quit 0"), step.quits);
    }
}

TEST_F(WindowLifecycle, AnExceptionInAHandlerIsShownAndTheApplicationGoesOn)
{
    // The runtime catches the exception and shows it as "Kind: message" instead of ending.
    probeWindow::onAction = [](probeWindow&) { throw NilObjectException("the disk is nil"); };
    auto window = probeWindow::Instance();
    window->button()->Push();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "NilObjectException: the disk is nil");
    // Cell(5, 0) on a list with no rows throws; rfind with position 0 checks only the prefix,
    // since the rest of the message may vary.
    probeWindow::onAction = [](probeWindow& self) { self.list()->Cell(5, 0); };
    window->button()->Push();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("OutOfBoundsException: Cell: row 5", 0), 0u) << messages[1];
    EXPECT_TRUE(window->IsVisible());
}

TEST_F(WindowLifecycle, ADisabledButtonRaisesNoAction)
{
    auto window = probeWindow::Instance();
    // Both the runtime's Push and the native click must raise no Action while the button is
    // disabled; once it is enabled, one native click raises exactly one.
    window->button()->Enabled(false);
    window->button()->Push();
    auto* native = static_cast<QWidget*>(window->button()->NativeData()->widget);
    // This calls QAbstractButton's click slot by name, as a user's click would reach the widget.
    QMetaObject::invokeMethod(native, "click");
    EXPECT_EQ(std::count(probeWindow::log.begin(), probeWindow::log.end(), "Action Press"), 0);
    window->button()->Enabled(true);
    QMetaObject::invokeMethod(native, "click");
    EXPECT_EQ(std::count(probeWindow::log.begin(), probeWindow::log.end(), "Action Press"), 1);
}

TEST_F(WindowLifecycle, ShowPutsTheWindowOnScreenBeforeItReturns)
{
    // The Open hook runs after the block has made the window visible, and its Hide must win.
    probeWindow::onOpen = [](probeWindow& self) { self.Hide(); };
    auto window = probeWindow::Instance();
    EXPECT_FALSE(window->IsVisible()) << "an Open handler's Hide wins over the block's Visible";
    window->Show();
    QWidget* top = window->NativeData()->top;
    EXPECT_TRUE(top->isVisible());
    ASSERT_NE(top->windowHandle(), nullptr);
    // isExposed asks whether the window system really has the window on screen, not only whether
    // the widget is flagged visible.
    EXPECT_TRUE(top->windowHandle()->isExposed());
}

// A pause lasts its whole time, and meanwhile what keeps the windows up to
// date (a timer here) goes on: the scan waits so before trying again.
TEST_F(WindowLifecycle, APauseLastsItsTimeAndTheWindowsStayUpToDate)
{
    bool timerRan = false;
    // The 10 ms timer firing during the 150 ms Pause shows that the pause keeps processing events.
    QTimer::singleShot(10, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    Pause(150);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(timerRan);
}

// A pause takes no user input: a click or a key that the window system
// queues meanwhile waits until the pause is over, and arrives then.
TEST_F(WindowLifecycle, APauseTakesNoClickOrKeyUntilItIsOver)
{
    using Delivery = QWindowSystemInterface::AsynchronousDelivery;
    auto window = probeWindow::Instance();
    int actions = 0;
    probeWindow::onAction = [&](probeWindow&) { ++actions; };
    QWidget* top = window->NativeData()->top;
    QWidget* button = window->button()->NativeData()->widget;
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    // The press is given in the top-level's coordinates at the button's centre, with the matching
    // global position.
    const QPointF at = button->mapTo(top, button->rect().center());
    const QPointF global = top->mapToGlobal(at);
    const struct Case {
        const char* name;
        std::function<void()> queue;
    } cases[] = {
        {"a click",
         [&] {
             // A press and then a release over the button make one click.
             QWindowSystemInterface::handleMouseEvent<Delivery>(handle, at, global, Qt::LeftButton, Qt::LeftButton,
                                                                QEvent::MouseButtonPress);
             QWindowSystemInterface::handleMouseEvent<Delivery>(handle, at, global, Qt::NoButton, Qt::LeftButton,
                                                                QEvent::MouseButtonRelease);
         }},
        {"a key",
         [&] {
             // Space pressed and released on the focused push button activates it.
             QWindowSystemInterface::handleKeyEvent<Delivery>(handle, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier,
                                                              " ");
             QWindowSystemInterface::handleKeyEvent<Delivery>(handle, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                                                              " ");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions = 0;
        // Activation and focus are set again each round, so the key goes to the button.
        handle->requestActivate();
        button->setFocus();
        // The events are queued 10 ms into the 100 ms pause, so they arrive while it lasts.
        QTimer::singleShot(10, c.queue);
        Pause(100);
        EXPECT_EQ(actions, 0) << "taken during the pause";
        // Processing events after the pause delivers the input that was held back, which must
        // raise exactly one Action.
        QCoreApplication::processEvents();
        EXPECT_EQ(actions, 1) << "never arrived";
    }
}

// Worked case: at 350 wide and 400 high the list keeps its right margin of 10 and bottom margin of
// 60, which gives 330x300; the button keeps its right and bottom margins of 20, which gives left
// 350-20-80=250 and top 400-20-20=360.
TEST_F(WindowLifecycle, EdgeLocksAndSizeLimitsFollowTheWindow)
{
    auto window = probeWindow::Instance();
    struct Case {
        int64_t height, width;
        int64_t expectHeight, expectWidth, listHeight, listWidth, buttonTop, buttonLeft;
    } cases[] = {
        {200, 300, 200, 300, 100, 280, 160, 200},
        {400, 350, 400, 350, 300, 330, 360, 250},
        {100, 100, 150, 200, 50, 180, 110, 100},     // below the minimum
        {9000, 9000, 600, 400, 500, 380, 560, 300},  // above the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Each setter clamps on its own: 100x100 becomes 150 high and 200 wide, so the list is
        // 150-100=50 high and 200-20=180 wide, and the button sits at top 110 and left 100.
        window->Height(c.height);
        window->Width(c.width);
        EXPECT_EQ(window->Height(), c.expectHeight);
        EXPECT_EQ(window->Width(), c.expectWidth);
        EXPECT_EQ(window->list()->Height(), c.listHeight);
        EXPECT_EQ(window->list()->Width(), c.listWidth);
        EXPECT_EQ(window->list()->Top(), 40);
        EXPECT_EQ(window->button()->Top(), c.buttonTop);
        EXPECT_EQ(window->button()->Left(), c.buttonLeft);
        EXPECT_EQ(window->text()->Top(), 10);
        QWidget* native = window->button()->NativeData()->widget;
        // The native widget must have the same geometry as the control, so the layout really
        // reaches Qt.
        EXPECT_EQ(native->geometry(), QRect(static_cast<int>(c.buttonLeft), static_cast<int>(c.buttonTop), 80, 20));
    }
    // The user resizing the native window takes the same path.
    window->NativeData()->top->resize(300, 250 + window->NativeData()->top->MenuBarHeight());
    // processEvents delivers the resize, which the runtime reads back; the menu bar height is
    // added so the content is 250 high and the list 250-100=150.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Height(), 250);
    EXPECT_EQ(window->list()->Height(), 150);
}

TEST_F(WindowLifecycle, ANonResizeableWindowKeepsItsSize)
{
    // This is set before the window is built, since Layout reads it only then.
    probeWindow::resizeable = false;
    auto window = probeWindow::Instance();
    QWidget* top = window->NativeData()->top;
    // A minimum equal to the maximum is how a fixed size shows on the native side.
    EXPECT_EQ(top->minimumSize(), top->maximumSize());
}

TEST_F(WindowLifecycle, TheMenuBarNeverCoversTheContentArea)
{
    auto bar = std::make_shared<MenuBar>();
    auto edit = std::make_shared<MenuItem>();
    edit->Name("EditMenu");
    edit->Text("&Edit");
    bar->Append(edit);
    auto window = probeWindow::Instance();
    window->MenuBar(bar);
    NativeTopLevel* top = window->NativeData()->top;
    // Once a bar is set, the content area starts right below it and keeps the block's 300x200.
    ASSERT_GT(top->MenuBarHeight(), 0);
    EXPECT_EQ(top->Content()->geometry().top(), top->MenuBarHeight());
    EXPECT_EQ(top->Content()->size(), QSize(300, 200));
    QWidget* label = window->text()->NativeData()->widget;
    // The label sits at top 10 inside the content, so it is at least the bar's height plus 10 from
    // the top of the window.
    EXPECT_GE(label->mapTo(top, QPoint(0, 0)).y(), top->MenuBarHeight() + 10);
}

// A window that shows no menu bar carries the application's Quit as a
// window action, whatever changes after the window is built: the
// application and its bar arriving, the window showing a bar of its own
// (which then has the command) or hiding it again.
TEST_F(WindowLifecycle, TheProgramCommandsFollowEveryLaterMenuBarChange)
{
    // The item's shortcut is Cmd+Q, and the test expects the window's Quit action to carry Ctrl+Q.
    auto quit = std::make_shared<QuitMenuItem>();
    quit->Name("FileQuit");
    quit->Text("Quit");
    quit->KeyboardShortcut("Cmd+Q");
    auto file = std::make_shared<MenuItem>();
    file->Name("FileMenu");
    file->Text("&File");
    file->Append(quit);
    auto bar = std::make_shared<MenuBar>();
    bar->Append(file);

    auto window = probeWindow::Instance();
    NativeTopLevel* top = window->NativeData()->top;
    // This counts the window's own actions that have the Quit role and Ctrl+Q; 1 means the window
    // carries Quit, and 0 means it does not.
    auto carriesQuit = [&] {
        const QList<QAction*> actions = top->actions();
        return std::count_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->menuRole() == QAction::QuitRole && action->shortcut() == QKeySequence("Ctrl+Q");
        });
    };
    auto app = std::make_shared<Application>();
    // The steps run in order on one window: the count is 1 exactly when the application's bar
    // exists and the window shows no bar of its own.
    const struct Step {
        const char* name;
        std::function<void()> change;
        long carried;
    } steps[] = {
        {"an application without a bar", [&] { RuntimeRegisterAppObject(app); }, 0},
        {"the application's bar", [&] { app->MenuBar(bar); }, 1},
        {"the window's own bar, shown", [&] { window->MenuBar(bar); }, 0},
        {"the window's bar hidden", [&] { window->SetProperty("MenuBarVisible", false); }, 1},
        {"the window's bar shown again", [&] { window->SetProperty("MenuBarVisible", true); }, 0},
        {"the window's bar gone", [&] { window->MenuBar(nullptr); }, 1},
        {"no application", [&] { RuntimeRegisterAppObject(nullptr); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(carriesQuit(), step.carried);
    }
}

// A chosen item goes to the application's handler of its name, with its
// Index; the Quit item that no handler takes quits with status 0, and any
// other item that none takes (and is no edit command) does nothing.
TEST_F(WindowLifecycle, AChosenItemGoesToItsHandlerAndAnUnhandledQuitQuits)
{
    TraceRecord trace;
    trace.Start();
    auto app = std::make_shared<Application>();
    RuntimeRegisterAppObject(app);
    std::vector<int64_t> indexes;
    // The cases name their items "Recent", and the test expects them to reach this "recent"
    // handler.
    app->AddMenuHandler("recent", [&](int64_t index) {
        indexes.push_back(index);
        return true;
    });
    const struct Case {
        const char* name;
        std::shared_ptr<MenuItem> item;
        const char* itemName;
        std::optional<int64_t> index;
        bool handled;
        std::vector<int64_t> indexes;  // what the handler received
        long quits;
    } cases[] = {
        {"an item of an array, handled", std::make_shared<MenuItem>(), "Recent", 3, true, {3}, 0},
        {"a Quit item its handler takes", std::make_shared<QuitMenuItem>(), "Recent", std::nullopt, true, {0}, 0},
        {"an item no handler takes", std::make_shared<MenuItem>(), "FileOpen", std::nullopt, false, {}, 0},
        {"the Quit item no handler takes", std::make_shared<QuitMenuItem>(), "FileQuit", std::nullopt, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.item->Name(c.itemName);
        // Only the array item gets an Index; the others pass 0 to the handler.
        if (c.index)
            c.item->Index(*c.index);
        indexes.clear();
        trace.Clear();
        EXPECT_EQ(c.item->Choose(), c.handled);
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_EQ(trace.Count("Quit 0"), c.quits);
    }
    EXPECT_EQ(RuntimeExit(), 0);
}

TEST_F(WindowLifecycle, UserInterfaceCallsOffTheMainThreadAreRefused)
{
    auto window = probeWindow::Instance();
    auto label = window->text();
    std::vector<std::string> kinds;
    // Each call runs on a worker thread, and only ThreadAccessingUIException is caught, so any
    // other exception fails the test.
    std::thread worker([&] {
        auto attempt = [&](const std::function<void()>& f) {
            try {
                f();
            } catch (const ThreadAccessingUIException& e) {
                kinds.push_back(e.Kind());
            }
        };
        attempt([&] { window->Show(); });
        attempt([&] { window->Close(); });
        attempt([&] { window->list()->AddRow({"x"}); });
        attempt([&] { GetImplicitWindow(probeWindow::kRegistryName); });
        attempt([&] { MsgBox("from a thread"); });
        attempt([&] { RuntimeRegisterAppObject(nullptr); });
    });
    worker.join();
    // All six calls must have been refused.
    EXPECT_EQ(kinds.size(), 6u);
    // The refused Close left the window open.
    EXPECT_FALSE(window->IsClosed());
    EXPECT_TRUE(messages.empty());
}

// A setter is refused before it stores anything or reaches the native side.
TEST_F(WindowLifecycle, PropertySettersOffTheMainThreadAreRefused)
{
    auto window = probeWindow::Instance();
    auto edit = std::make_shared<MenuItem>();
    edit->Text("&Edit");
    auto bar = std::make_shared<MenuBar>();
    bar->Append(edit);
    window->MenuBar(bar);
    NativeTopLevel* top = window->NativeData()->top;
    auto* label = static_cast<QLabel*>(window->text()->NativeData()->widget.data());
    auto* button = static_cast<QPushButton*>(window->button()->NativeData()->widget.data());
    // The bar's first action is the Edit menu, whose native text and shortcut are checked.
    QAction* action = top->findChild<QMenuBar*>()->actions().value(0);
    ASSERT_NE(action, nullptr);

    struct Case {
        const char* name;
        std::function<void()> set;
        // A case passes only if neither the runtime's value nor the native widget has changed.
        std::function<bool()> unchanged;  // both the object and its native side
    } cases[] = {
        {"Label.Text", [&] { window->text()->Text("x"); },
         [&] { return window->text()->Text() == "initial" && label->text() == "initial"; }},
        {"Window.Title", [&] { window->Title("y"); },
         [&] { return window->Title() == "Probe" && top->windowTitle() == "Probe"; }},
        {"Window.Width", [&] { window->Width(350); },
         [&] { return window->Width() == 300 && top->Content()->width() == 300; }},
        {"PushButton.Caption", [&] { window->button()->Caption("z"); },
         [&] { return window->button()->Caption() == "Press" && button->text() == "Press"; }},
        {"RectControl.Enabled", [&] { window->button()->Enabled(false); },
         [&] { return window->button()->Enabled() && button->isEnabled(); }},
        {"MenuItem.Text", [&] { edit->Text("Other"); },
         [&] { return edit->Text() == "&Edit" && action->text() == "&Edit"; }},
        {"MenuItem.KeyboardShortcut", [&] { edit->KeyboardShortcut("Cmd+E"); },
         [&] { return !edit->KeyboardShortcut() && action->shortcut().isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string raised;
        std::thread worker([&] {
            try {
                c.set();
            } catch (const ThreadAccessingUIException& e) {
                raised = e.Kind();
            }
        });
        worker.join();
        EXPECT_EQ(raised, "ThreadAccessingUIException");
        // Posted events are processed before the check, so a change that slipped through to the
        // native side would show.
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.unchanged());
    }
    EXPECT_TRUE(messages.empty());
}

// The Edit menu offers a command only when the focused text area can take
// it now, and choosing one carries it out there.
TEST_F(WindowLifecycle, EditCommandsActOnTheFocusedTextControl)
{
    // These item names are what the runtime treats as edit commands in this test.
    const std::vector<std::string> names = {"EditUndo",  "EditCut",   "EditCopy",
                                            "EditPaste", "EditClear", "EditSelectAll"};
    auto edit = std::make_shared<MenuItem>();
    edit->Name("EditMenu");
    edit->Text("&Edit");
    std::map<std::string, std::shared_ptr<MenuItem>> items;
    for (const std::string& name : names) {
        items[name] = std::make_shared<MenuItem>();
        items[name]->Name(name);
        items[name]->Text(name);
        edit->Append(items[name]);
    }
    auto bar = std::make_shared<MenuBar>();
    bar->Append(edit);
    auto window = probeWindow::Instance();
    window->MenuBar(bar);
    QMenu* menu = window->NativeData()->top->findChild<QMenuBar*>()->actions().value(0)->menu();
    ASSERT_NE(menu, nullptr);
    auto offered = [&] {
        // Emitting aboutToShow lets the runtime update which items are enabled, as opening the
        // menu would.
        emit menu->aboutToShow();  // as when the user opens it
        std::vector<std::string> enabled;
        for (QAction* action : menu->actions())
            if (action->isEnabled())
                enabled.push_back(action->text().toStdString());
        return enabled;
    };
    auto choose = [&](const std::string& name) { return items[name]->Choose(); };

    auto area = window->New<TextArea>();
    area->Constructor();
    window->AddControl(area, "area");
    area->SetProperty("Width", int64_t{100});
    area->SetProperty("Height", int64_t{50});
    area->Text("copy me");
    // Read-only with nothing selected leaves only Select All available.
    area->ReadOnly(true);
    QWidget* native = area->NativeData()->widget;
    window->NativeData()->top->activateWindow();
    native->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), native);
    // The clipboard is cleared, so the text checked after EditCopy can only have come from that
    // copy.
    QApplication::clipboard()->clear();

    using Names = std::vector<std::string>;
    EXPECT_EQ(offered(), Names({"EditSelectAll"})) << "nothing selected, read-only";
    EXPECT_FALSE(choose("EditCopy"));
    EXPECT_TRUE(choose("EditSelectAll"));
    EXPECT_EQ(offered(), Names({"EditCopy", "EditSelectAll"}));
    EXPECT_TRUE(choose("EditCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), "copy me");
    EXPECT_FALSE(choose("EditCut")) << "a read-only text cannot be cut";
    EXPECT_FALSE(choose("EditPaste"));
    EXPECT_EQ(area->Text(), "copy me");
    area->ReadOnly(false);
    EXPECT_EQ(offered(), Names({"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}));
    // EditClear removes the selected text, and the change flows back into the control's Text.
    EXPECT_TRUE(choose("EditClear"));
    EXPECT_EQ(area->Text(), "") << "the user's edit flows back into Text";
    // After the clear, Undo becomes available, and Select All is still offered on the empty text.
    EXPECT_EQ(offered(), Names({"EditUndo", "EditPaste", "EditSelectAll"}));
    EXPECT_TRUE(choose("EditUndo"));
    EXPECT_EQ(area->Text(), "copy me");
    // With focus on no text area, nothing is offered, and choosing a command returns false.
    native->clearFocus();
    EXPECT_EQ(offered(), Names()) << "no text area has the focus";
    EXPECT_FALSE(choose("EditSelectAll"));
}

TEST_F(WindowLifecycle, TextControlsTakeTheirFontFromTheirKeys)
{
    auto window = probeWindow::Instance();
    auto label = window->text();
    auto* native = static_cast<QWidget*>(label->NativeData()->widget);
    const int defaultSize = native->font().pixelSize();
    // TextSize is a float; setting it to 0 later restores the default pixel size read before any
    // change.
    label->SetProperty("TextSize", 32.0f);
    label->SetProperty("Bold", true);
    label->Underline(true);
    EXPECT_EQ(native->font().pixelSize(), 32);
    EXPECT_TRUE(native->font().bold());
    EXPECT_TRUE(native->font().underline());
    label->SetProperty("TextSize", 0.0f);
    EXPECT_EQ(native->font().pixelSize(), defaultSize) << "0 is the default size";
    auto* button = static_cast<QWidget*>(window->button()->NativeData()->widget);
    window->button()->SetProperty("Italic", true);
    EXPECT_TRUE(button->font().italic());
}

TEST_F(WindowLifecycle, TheCastWithAClassTestRefusesAnotherClass)
{
    auto window = probeWindow::Instance();
    std::shared_ptr<Control> button = window->ControlByName("button");
    // The cast returns the same pointer when the class matches, throws IllegalCastException for
    // another class, and lets a null pointer through.
    EXPECT_EQ(RuntimeCheckCast<PushButton>(button), window->button());
    EXPECT_THROW(RuntimeCheckCast<Label>(button), IllegalCastException);
    EXPECT_EQ(RuntimeCheckCast<Label>(std::shared_ptr<Control>()), nullptr) << "nil stays nil";
    EXPECT_THROW(ControlAccessor<Label>(window.get(), "nothing"), NilObjectException);
    EXPECT_THROW(ControlAccessor<Label>(nullptr, "text"), NilObjectException);
    try {
        RuntimeCheckCast<Label>(button);
    } catch (const IllegalCastException& e) {
        // The message names both the object's real class and the class that was asked for.
        EXPECT_EQ(e.Message(), "an object of class PushButton is not a Label");
    }
}

TEST(EventNumbers, EveryClassNumbersItsEventsInheritedFirst)
{
    // A plain TEST has no fixture, so the runtime is reset here and again at the end.
    ResetRuntime();
    probeWindow::log.clear();
    auto window = probeWindow::Instance();
    struct Case {
        std::shared_ptr<Control> control;
        int number;
        std::string_view name;
    } cases[] = {
        {std::make_shared<Listbox>(), ListboxEvent::Change, "Change"},
        {std::make_shared<Listbox>(), ListboxEvent::DoubleClick, "DoubleClick"},
        {std::make_shared<Label>(), LabelEvent::MouseEnter, "MouseEnter"},
        {std::make_shared<Label>(), LabelEvent::MouseExit, "MouseExit"},
        {std::make_shared<Label>(), LabelEvent::MouseDown, "MouseDown"},
        {std::make_shared<PushButton>(), PushButtonEvent::Action, "Action"},
    };
    // Each class numbers its inherited events first, so Action is 15 on PushButton but 17 on
    // BevelButton.
    EXPECT_EQ(ListboxEvent::Change, 23);
    EXPECT_EQ(ListboxEvent::DoubleClick, 27);
    EXPECT_EQ(LabelEvent::MouseEnter, 11);
    EXPECT_EQ(LabelEvent::MouseExit, 12);
    EXPECT_EQ(LabelEvent::MouseDown, 16);
    EXPECT_EQ(PushButtonEvent::Action, 15);
    EXPECT_EQ(BevelButtonEvent::Action, 17);
    for (const Case& c : cases) {
        // The bound is asserted before indexing, so a wrong number fails the test instead of
        // reading past the end.
        ASSERT_LT(static_cast<size_t>(c.number), c.control->EventNames().size());
        EXPECT_EQ(c.control->EventNames()[static_cast<size_t>(c.number)], c.name);
    }
    EXPECT_EQ(std::make_shared<Listbox>()->EventNames().size(), 41u);

    EXPECT_EQ(std::size(WindowEvent::kNames), 34u);
    for (auto [number, name] : {std::pair{WindowEvent::CreateControls, "CreateControls"},
                                {WindowEvent::Layout, "Layout"},
                                {WindowEvent::MouseDown, "MouseDown"},
                                {WindowEvent::Open, "Open"}})
        EXPECT_EQ(WindowEvent::kNames[number], name);
    EXPECT_EQ(WindowEvent::CreateControls, 7);
    EXPECT_EQ(WindowEvent::Layout, 16);
    EXPECT_EQ(WindowEvent::MouseDown, 19);
    EXPECT_EQ(WindowEvent::Open, 27);
    EXPECT_EQ(std::size(ApplicationEvent::kNames), 11u);
    EXPECT_EQ(ApplicationEvent::kNames[ApplicationEvent::Open], "Open");

    // The test expects number 29 to lie outside the button's events, so AddEventHandler throws
    // OutOfBoundsException instead of storing the handler.
    EXPECT_THROW(window->button()->AddEventHandler(29, [](const EventArgs&) { return false; }), OutOfBoundsException);
    ResetRuntime();
}

}  // namespace
