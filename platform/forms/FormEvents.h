#pragma once

#include <functional>

namespace platform_detail {

// How the forms run their event handlers: the way the application runs every
// handler (an escaping exception shown, nothing run once the close has
// begun), which the application sets as it is made; before that, and after
// it has gone, a handler runs directly. A form so needs nothing more of the
// application. UI thread only.
using HandlerRunner = bool (*)(const std::function<void()> &handler);
void SetHandlerRunner(HandlerRunner runner);
// Runs handler; returns whether it ran.
bool RunHandler(const std::function<void()> &handler);

} // namespace platform_detail
