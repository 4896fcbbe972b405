// The desktop's light or dark preference.
#pragma once

#include <chrono>
#include <optional>

namespace kovalith {

// True when the desktop prefers a dark look, false when it prefers a light one, nothing when it states no
// preference or does not answer within `timeout`. Blocks up to `timeout`: call it off the UI thread.
// On Linux: the desktop portal's "org.freedesktop.appearance" "color-scheme" over the session bus.
std::optional<bool> desktop_prefers_dark(std::chrono::milliseconds timeout);

}  // namespace kovalith
