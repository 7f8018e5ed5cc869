#pragma once

#include <exception>
#include <functional>
#include <string>

// How the runtime calls the system's code. Every call from the toolkit into
// a handler goes through RuntimeCallHandler: an exception that escapes it is
// reported to the user and goes no further.

// Calls function(argument); returns the RuntimeException it raised, or a
// null pointer when it raised none. Any other exception is raised again.
std::exception_ptr CallFunctionWithExceptionHandling(void (*function)(void*), void* argument);
using ExceptionHelper = std::exception_ptr (*)(void (*function)(void*), void* argument);
// The entry through which the runtime calls the system's handlers; nil makes
// it CallFunctionWithExceptionHandling.
void RuntimeSetExceptionHelper(ExceptionHelper helper);

// Runs system code as the runtime calls a handler: an exception that escapes
// is shown in a modal message naming its kind and message, and goes no
// further. Returns the handler's result, false after an exception. It runs
// inside a HandlerScope.
bool RuntimeCallHandler(const std::function<bool()>& handler);

// A stretch of the runtime's work that runs system code and is judged as a
// whole once it ends: a handler, or a window's opening from its Open handler
// to the showing that follows. Scopes nest; when the outermost one ends, the
// callback OnHandlersReturned gave runs, with no system code running.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};
// Whether system code is running now: some HandlerScope has not ended.
bool RuntimeInHandler();
// Set by whoever runs the program (nil: nothing runs).
void OnHandlersReturned(std::function<void()> then);

// The text a report of an exception shows: its kind, then its message.
std::string DescribeException(std::exception_ptr exception);
