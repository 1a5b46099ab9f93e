/*
 * One process-wide pointer decides how RunHandler runs a handler.
 */
#include "FormEvents.h"

namespace platform_detail {

namespace {

HandlerRunner runner = nullptr;

} // namespace

void SetHandlerRunner(HandlerRunner newRunner)
{
    runner = newRunner;
}

bool RunHandler(const std::function<void()> &handler)
{
    if (runner)
        return runner(handler);
    // With no runner set, an exception propagates to the caller.
    handler();
    return true;
}

} // namespace platform_detail
