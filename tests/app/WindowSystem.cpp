/*
 * Sends the window the WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the same message a
 * window manager sends for its close button, over a connection of its own that is closed right
 * after sending.
 */
#include "WindowSystem.h"

#include <X11/Xlib.h>

// Apart from the tests: Xlib's macros (Bool, Status, None) clash with GoogleTest's names.
bool PressCloseButton(const std::string& display, const std::string& windowId)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // xdotool prints window ids in decimal; stoul throws on text that is not a number.
    event.xclient.window = std::stoul(windowId);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(connection);
    return true;
}
