// The desktop's light or dark preference.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace kovalith {

// The desktop's preference as the system states it: true when it prefers a dark look, false when it prefers
// a light one, nothing when it states no preference or does not answer.
using ColorScheme = std::optional<bool>;

// The preference now; nothing also when the desktop does not answer within `timeout`. Blocks up to
// `timeout`: call it off the UI thread.
ColorScheme desktop_prefers_dark(std::chrono::milliseconds timeout);

// Follows the preference: calls `on_answer` once with the preference now (as desktop_prefers_dark reads it,
// within `timeout`), then again with each change the desktop announces, in order, all on the calling
// thread. Returns after the first answer when no change can be heard, otherwise once the desktop's
// connection ends: run it on a thread of its own.
// On Linux: the desktop portal's "org.freedesktop.appearance" "color-scheme" and its SettingChanged signal
// over the session bus.
void follow_desktop_color_scheme(std::chrono::milliseconds timeout,
                                 const std::function<void(ColorScheme)>& on_answer);

}  // namespace kovalith
