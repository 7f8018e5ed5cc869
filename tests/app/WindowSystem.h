#pragma once

#include <string>

// What the window system's close button does to a window on an X display:
// it asks the window to close with the WM_DELETE_WINDOW message. False when
// the display could not be opened.
bool PressCloseButton(const std::string& display, const std::string& windowId);
