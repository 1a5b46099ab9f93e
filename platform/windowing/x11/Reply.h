#pragma once

#include <cstdlib>
#include <memory>

namespace platform_detail::x11 {

// Frees an xcb reply with the C library's free, as libxcb requires.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};

// An xcb reply that frees itself; null where the request failed.
template<class R>
using Reply = std::unique_ptr<R, FreeReply>;

} // namespace platform_detail::x11
