/*
 * Routes calls into system handlers through one exception entry point, so an escaping exception
 * becomes a message box instead of unwinding into the toolkit. RuntimeCallHandler wraps the
 * handler in a trampoline and passes it to the installed helper, or to
 * CallFunctionWithExceptionHandling when none is set. HandlerScope counts nested handler calls in
 * a shared depth, and the callback set by OnHandlersReturned runs when the outermost scope ends.
 */
#include "runtime/Handlers.h"

#include "runtime/Dialogs.h"
#include "runtime/RuntimeObject.h"

#include <typeinfo>
#include <utility>

namespace {

// Set by the start-up sequence; nil until then.
ExceptionHelper helper = nullptr;

int handlerDepth = 0;
std::function<void()> handlersReturned;

}  // namespace

std::exception_ptr CallFunctionWithExceptionHandling(void (*function)(void*), void* argument)
{
    try {
        function(argument);
    } catch (const RuntimeException&) {
        return std::current_exception();
    }
    return nullptr;
}

void RuntimeSetExceptionHelper(ExceptionHelper newHelper)
{
    helper = newHelper;
}

std::string DescribeException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const RuntimeException& e) {
        return e.Kind() + ": " + e.Message();
    } catch (const std::exception& e) {
        return RuntimeClassName(typeid(e)) + ": " + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

HandlerScope::HandlerScope()
{
    ++handlerDepth;
}

HandlerScope::~HandlerScope()
{
    // The callback runs only when the depth drops to zero, so it never runs while system code is
    // active; nested scopes only decrement.
    if (--handlerDepth == 0 && handlersReturned)
        handlersReturned();
}

bool RuntimeInHandler()
{
    return handlerDepth > 0;
}

void OnHandlersReturned(std::function<void()> then)
{
    handlersReturned = std::move(then);
}

bool RuntimeCallHandler(const std::function<bool()>& handler)
{
    const HandlerScope scope;
    // The helper takes a plain function pointer, so the handler and the slot for its result travel
    // through this struct.
    struct Call {
        const std::function<bool()>* handler;
        bool result = false;
    } call{&handler};
    auto trampoline = [](void* p) {
        auto* c = static_cast<Call*>(p);
        c->result = (*c->handler)();
    };
    const ExceptionHelper entry = helper ? helper : &CallFunctionWithExceptionHandling;
    std::exception_ptr raised;
    try {
        raised = entry(trampoline, &call);
    } catch (...) {
        raised = std::current_exception();
    }
    if (!raised)
        return call.result;
    // The application keeps running; the user learns what went wrong.
    MsgBox(DescribeException(raised));
    return false;
}
