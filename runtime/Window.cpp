/*
 * Implements the runtime's Window: its properties drive a NativeTopLevel that Constructor creates,
 * and PropertyChanged mirrors later changes onto that widget. Constructor registers the window,
 * builds the native side, raises Layout and CreateControls, and chains the tab order. It then
 * raises Open and shows the window unless Open already showed, hid or closed it. Show, Hide and
 * Close do nothing once the window is closed; Close unregisters it, raises Close and schedules the
 * native widget for deletion. Showing waits, with user input held back, until the window system
 * has exposed and painted the window.
 */
#include "runtime/Window.h"

#include "core/UIThread.h"
#include "runtime/Control.h"
#include "runtime/Handlers.h"
#include "runtime/MenuItem.h"
#include "runtime/Trace.h"
#include "runtime/internal/NativeControl.h"
#include "runtime/internal/NativeMenus.h"
#include "runtime/internal/NativeWindow.h"
#include "runtime/internal/Pause.h"
#include "runtime/internal/QtValues.h"
#include "runtime/internal/Registry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// Lets the window system put a newly shown window on screen and paint it,
// without handling any user input meanwhile.
void FlushUntilExposed(QWidget* top)
{
    // Gives up after one second if the window is never exposed, then paints it anyway.
    PauseUntil(1000, [top] {
        QWindow* handle = top->windowHandle();
        return handle && handle->isExposed();
    });
    top->repaint();
    PauseUntil(0, [] { return true; });  // what the painting asked for, one round
}

// Hides a window's native side; one that was on screen reports that it left.
void TakeOffScreen(QWidget* top)
{
    // Read before hiding, because only a window that was on screen is reported; hiding one never
    // shown reports nothing.
    const bool wasShown = top->isVisible();
    top->hide();
    if (wasShown)
        ReportWindowLeftScreen(LeftBy::Program);
}

// Names whose change requires the size to be clamped and the controls and native size to be
// updated.
bool IsGeometry(std::string_view name)
{
    return name == "Width" || name == "Height" || name == "MinWidth" || name == "MinHeight" || name == "MaxWidth" ||
           name == "MaxHeight";
}

// Names whose change rebuilds the native window flags.
bool IsFrame(std::string_view name)
{
    return name == "Frame" || name == "CloseButton" || name == "Resizeable" || name == "MaximizeButton" ||
           name == "MinimizeButton";
}

}  // namespace

Window::Window(std::string_view registryName) : registryName_(registryName), native_(std::make_unique<Native>()) {}

Window::~Window()
{
    // Close clears top before it schedules deletion, so this case covers only a window destroyed
    // without being closed.
    if (native_->top)
        native_->top->deleteLater();
}

const PropertyClass& Window::PropertyList() const
{
    return *FindPropertyClass("Window");
}

const Window::EventTableType& Window::EventTable() const
{
    // The base table is empty, so a plain Window handles no event and RaiseEvent returns false.
    static const EventTableType none;
    return none;
}

bool Window::HandlesEvent(int event) const
{
    const EventTableType& table = EventTable();
    return std::any_of(table.begin(), table.end(), [event](const auto& entry) { return entry.first == event; });
}

bool Window::RaiseEvent(int event, const EventArgs& args)
{
    for (const auto& entry : EventTable()) {
        if (entry.first != event)
            continue;
        // Layout and CreateControls are called directly, so their exceptions reach Constructor,
        // which closes the half-built window and rethrows. All other events are reported through
        // RuntimeCallHandler.
        if (event == WindowEvent::Layout || event == WindowEvent::CreateControls)
            return entry.second(*this, args);
        std::shared_ptr<Window> self = shared_from_this();  // a handler may close its own window
        return RuntimeCallHandler([&] { return entry.second(*self, args); });
    }
    return false;
}

void Window::Constructor()
{
    CheckUIThread();
    // A window is built only once, and a closed window cannot be built again.
    if (constructed_ || closed_ || native_->top)
        throw RuntimeException("window " + registryName_ + " is already constructed");
    RuntimeTrace("Window.Constructor " + registryName_);
    // Registered before the native side exists, so the Close that follows a failed Layout or
    // CreateControls also unregisters it.
    RegistryAdd(shared_from_this());
    native_->top = new NativeTopLevel(shared_from_this());
    ApplyNativeFrame();
    ApplySizeLimits();
    // Width and Height are content sizes; SetContentSize adds the menu bar's height.
    native_->top->SetContentSize(static_cast<int>(Width()), static_cast<int>(Height()));
    try {
        RaiseEvent(WindowEvent::Layout);
        RaiseEvent(WindowEvent::CreateControls);
    } catch (...) {
        // A window that could not be built is not left half-built in the registry.
        Close();
        throw;
    }
    QWidget* previous = nullptr;
    std::vector<std::shared_ptr<RectControl>> order;
    for (const auto& control : controls_)
        if (auto rect = std::dynamic_pointer_cast<RectControl>(control); rect && rect->NativeData())
            order.push_back(rect);
    // stable_sort keeps controls with equal TabIndex in the order they were added; for example,
    // indices 2, 0, 2 give the order second, first, third.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a->IntegerProperty("TabIndex") < b->IntegerProperty("TabIndex");
    });
    for (const auto& rect : order) {
        QWidget* widget = rect->NativeData()->widget;
        // Controls whose widget takes no focus are skipped, so the chain links only focusable
        // widgets.
        if (!widget || widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    // Set before Open, so a Close made from the Open handler still raises the Close event.
    constructed_ = true;
    ApplyProgramCommands();
    // Opening is one step: a window whose block shows it is not off screen
    // between its Open handler and its showing.
    const HandlerScope opening;
    RaiseEvent(WindowEvent::Open);
    // Open's handler may show, hide or close the window itself; only when it did none of these and
    // Visible is set is the window shown here.
    if (!closed_ && !shownOrHiddenByCode_ && BooleanProperty("Visible"))
        Show();
}

void Window::Show()
{
    CheckUIThread();
    if (closed_ || !native_->top)
        return;
    RuntimeTrace("Window.Show " + registryName_);
    shownOrHiddenByCode_ = true;
    NativeTopLevel* top = native_->top;
    // Only the first show positions the window; later shows leave its position alone.
    if (!placed_) {
        Place(nullptr);
        placed_ = true;
    }
    top->show();
    // Raising and activating are skipped on the offscreen platform, which has no real screen.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        top->raise();
        top->activateWindow();
    }
    FlushUntilExposed(top);
}

void Window::ShowWithin(const std::shared_ptr<Window>& parent, int64_t facing)
{
    (void)facing;
    CheckUIThread();
    if (closed_ || !native_->top)
        return;
    NativeTopLevel* top = native_->top;
    // Without a live parent, this is a plain Show.
    if (parent && !parent->IsClosed() && parent->native_->top) {
        top->winId();  // makes sure the native windows exist before one is attached to the other
        parent->native_->top->winId();
        QWindow* parentHandle = parent->native_->top->windowHandle();
        const bool attached = top->isVisible() && top->windowModality() == Qt::WindowModal &&
                              top->windowHandle()->transientParent() == parentHandle;
        // A window already attached and visible skips the hide and the new placement and is only
        // shown again.
        if (!attached) {
            // Qt takes modality only from a hidden window, and a window whose
            // block says Visible was shown when it was built.
            top->hide();
            top->setWindowModality(Qt::WindowModal);
            top->windowHandle()->setTransientParent(parentHandle);
            Place(parent);
            // Placed against the parent, so the Show that follows does not centre it on the
            // screen.
            placed_ = true;
        }
    }
    Show();
}

void Window::Hide()
{
    CheckUIThread();
    if (closed_ || !native_->top)
        return;
    RuntimeTrace("Window.Hide " + registryName_);
    // Records that code decided the visibility, so Constructor does not show a window its Open
    // handler hid.
    shownOrHiddenByCode_ = true;
    TakeOffScreen(native_->top);
}

void Window::Close()
{
    CheckUIThread();
    if (closed_)
        return;
    RuntimeTrace("Window.Close " + registryName_);
    // Set and unregistered first, so a Close made from the window's own Close handler returns at
    // once.
    closed_ = true;
    RegistryRemove(this);
    // A window closed while it was still being built gets no Close event.
    if (constructed_)
        RaiseEvent(WindowEvent::Close);
    if (NativeTopLevel* top = native_->top) {
        // Detached from the Window before it is hidden; from here on the widget is left to Qt's
        // deferred deletion.
        native_->top = nullptr;
        TakeOffScreen(top);
        // Later: the close may come from inside one of the window's own events.
        top->deleteLater();
    }
}

bool Window::IsVisible() const
{
    CheckUIThread();
    return !closed_ && native_->top && native_->top->isVisible();
}

std::string Window::Title() const
{
    return StringProperty("Title");
}

void Window::Title(const std::string& title)
{
    SetProperty("Title", title);
}

void Window::MenuBar(const std::shared_ptr<::MenuBar>& bar)
{
    CheckUIThread();
    menuBar_ = bar;
    // Without a native window, only the bar is kept.
    if (!native_->top)
        return;
    if (!bar) {
        native_->top->SetMenuBarWidget(nullptr);
    } else {
        auto* native = new QMenuBar(native_->top);
        BuildNativeMenus(native, bar);
        // A hidden bar makes MenuBarHeight zero, so the bar then adds nothing to the window's
        // height.
        native->setVisible(BooleanProperty("MenuBarVisible"));
        native_->top->SetMenuBarWidget(native);
    }
    FollowMenuBar();
}

void Window::FollowMenuBar()
{
    ApplySizeLimits();
    // The properties hold the content size, so the top-level is resized to fit the bar's current
    // height.
    native_->top->SetContentSize(static_cast<int>(Width()), static_cast<int>(Height()));
    // Until construction ends, Constructor applies the program commands itself.
    if (constructed_)
        ApplyProgramCommands();
}

void Window::ApplyProgramCommands()
{
    NativeTopLevel* top = native_->top;
    if (!top)
        return;
    // A window that shows its menu bar has the commands there; the same
    // shortcut twice in one window would trigger neither.
    const bool showsItsBar = menuBar_ && BooleanProperty("MenuBarVisible");
    top->SetProgramCommands(showsItsBar ? nullptr : ProgramCommandBar());
}

int64_t Window::Width() const
{
    return IntegerProperty("Width");
}

int64_t Window::Height() const
{
    return IntegerProperty("Height");
}

void Window::Width(int64_t width)
{
    SetProperty("Width", width);
}

void Window::Height(int64_t height)
{
    SetProperty("Height", height);
}

void Window::AddControl(const std::shared_ptr<Control>& control, const std::string& name)
{
    CheckUIThread();
    NotNil(control, "the control");
    if (ControlByName(name))
        throw RuntimeException("window " + registryName_ + " already has a control named " + name);
    Adopt(*control);
    control->SetProperty("Name", name);
    controls_.push_back(control);
}

std::shared_ptr<Control> Window::ControlByName(std::string_view name) const
{
    for (const auto& control : controls_)
        if (control->Name() == name)
            return control;
    return nullptr;
}

void Window::Adopt(Control& control)
{
    control.window_ = weak_from_this();
}

void Window::ContentResized(int64_t width, int64_t height)
{
    // Only dimensions that differ are set, so a resize that keeps the width leaves the Width
    // property untouched.
    if (width != Width())
        SetProperty("Width", width);
    if (height != Height())
        SetProperty("Height", height);
}

void Window::PropertyChanged(std::string_view name)
{
    if (IsGeometry(name)) {
        // The upper bound is never below the minimum, so a maximum smaller than the minimum acts
        // as the minimum; for example, MinWidth 200, MaxWidth 100 and Width 50 give 200.
        const int64_t w = std::clamp(Width(), IntegerProperty("MinWidth"),
                                     std::max(IntegerProperty("MinWidth"), IntegerProperty("MaxWidth")));
        const int64_t h = std::clamp(Height(), IntegerProperty("MinHeight"),
                                     std::max(IntegerProperty("MinHeight"), IntegerProperty("MaxHeight")));
        // Corrects one out-of-range dimension per call, Width before Height, and returns without
        // updating the controls or the native size in this call.
        if (w != Width() || h != Height()) {
            SetProperty(w != Width() ? "Width" : "Height", w != Width() ? w : h);
            return;
        }
        for (const auto& control : controls_)
            if (auto rect = std::dynamic_pointer_cast<RectControl>(control))
                rect->WindowResized(w, h);
        if (native_->top) {
            ApplySizeLimits();
            // Skipped when the content already has this size, as when the change came from
            // ContentResized after the user resized the window.
            if (native_->top->Content()->size() != QSize(static_cast<int>(w), static_cast<int>(h)))
                native_->top->SetContentSize(static_cast<int>(w), static_cast<int>(h));
        }
        return;
    }
    if (!native_->top)
        return;
    if (name == "Title") {
        native_->top->setWindowTitle(ToQt(Title()));
    } else if (IsFrame(name)) {
        ApplyNativeFrame();
        ApplySizeLimits();
    } else if (name == "HasBackColor" || name == "BackColor") {
        QWidget* content = native_->top->Content();
        // With HasBackColor off, auto-fill is off, and any colour set earlier stays in the palette
        // unused.
        content->setAutoFillBackground(BooleanProperty("HasBackColor"));
        if (BooleanProperty("HasBackColor")) {
            QPalette palette = content->palette();
            palette.setColor(QPalette::Window, ToQColor(ColorProperty("BackColor")));
            content->setPalette(palette);
        }
    } else if (name == "MenuBarVisible") {
        // Looks only at direct children, which holds the bar that SetMenuBarWidget installed.
        if (auto* bar = native_->top->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->setVisible(BooleanProperty("MenuBarVisible"));
        FollowMenuBar();
    }
}

void Window::ApplyNativeFrame()
{
    NativeTopLevel* top = native_->top;
    if (!top)
        return;
    // Frame 8 is a dialog-like window; every other code a document window.
    Qt::WindowFlags flags = (IntegerProperty("Frame") == 8 ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (BooleanProperty("CloseButton"))
        flags |= Qt::WindowCloseButtonHint;
    if (BooleanProperty("MinimizeButton"))
        flags |= Qt::WindowMinimizeButtonHint;
    if (BooleanProperty("MaximizeButton") && BooleanProperty("Resizeable"))
        flags |= Qt::WindowMaximizeButtonHint;
    // Setting window flags hides a Qt widget, so an unchanged set is skipped, and a window that
    // was visible is shown again afterwards.
    if (top->windowFlags() == flags)
        return;
    const bool wasVisible = top->isVisible();
    top->setWindowFlags(flags);
    if (wasVisible)
        top->show();
}

void Window::ApplySizeLimits()
{
    NativeTopLevel* top = native_->top;
    if (!top)
        return;
    const int bar = top->MenuBarHeight();
    if (!BooleanProperty("Resizeable")) {
        // A window that is not resizeable is fixed at its current content size plus the bar.
        top->setFixedSize(static_cast<int>(Width()), static_cast<int>(Height()) + bar);
        return;
    }
    // Limits are clamped into Qt's widget size range, so a negative minimum becomes 0 and a huge
    // maximum becomes QWIDGETSIZE_MAX.
    const auto limit = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, QWIDGETSIZE_MAX)); };
    top->setMinimumSize(limit(IntegerProperty("MinWidth")), limit(IntegerProperty("MinHeight") + bar));
    top->setMaximumSize(limit(std::max(IntegerProperty("MinWidth"), IntegerProperty("MaxWidth"))),
                        limit(std::max(IntegerProperty("MinHeight"), IntegerProperty("MaxHeight")) + bar));
}

void Window::Place(const std::shared_ptr<Window>& parent)
{
    NativeTopLevel* top = native_->top;
    QRect area;
    const int64_t placement = IntegerProperty("Placement");
    // With a parent, placement 0 or 1 centres on the parent's frame; any other value, or no
    // parent, uses the primary screen's available area.
    if (parent && parent->native_->top && (placement == 1 || placement == 0))
        area = parent->native_->top->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With no usable area, for example no screen, the window stays where Qt put it.
    if (area.isEmpty())
        return;
    const QSize size = top->size();
    // Centred across and a third of the way down; for example, in a 1920x1080 area at the origin,
    // a 600x400 window goes to x 660 and y 226.
    top->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 3);
}
