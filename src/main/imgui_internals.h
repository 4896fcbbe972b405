// The few parts of Dear ImGui's internal interface the program uses, behind functions of its own, so
// that one file alone includes imgui_internal.h and a change of the toolkit's internals lands there.
#pragma once

#include <imgui.h>

namespace kovalith {

// Hands text painted straight into a draw list to ImGui's text log (its capture of what a frame shows),
// as the toolkit's own widgets do; nothing while no log is open. `end` null: up to the text's NUL.
void log_rendered_text(ImVec2 pos, const char* text, const char* end = nullptr);

// The length in bytes of the UTF-8 character at `text` (at most up to `end`), at least 1, so that a
// step over ill-formed text always moves on.
int utf8_char_length(const char* text, const char* end);

// Closes the popup `name` of the current ID scope when ImGui still holds it open: a modal that is no
// longer drawn would otherwise keep blocking the window.
void close_popup_if_open(const char* name);

// Sets the scroll position of the next window begun, as SetNextWindowPos does for its place.
void set_next_window_scroll(ImVec2 scroll);

// Sets the white pixel that the current context's draw lists take from the font atlas: needed when the
// atlas texture grows and its UV coordinates are scaled while a frame may still draw. Nothing without a
// current context.
void set_white_pixel(ImVec2 uv);

// Calls `new_frame` at the start of each NewFrame of the current context and `shutdown` when it is
// destroyed; nothing without a current context.
void on_context_frames(void (*new_frame)(), void (*shutdown)());

}  // namespace kovalith
