// The desktop program's start-up and window loop.
#pragma once

#include "platform/color_scheme.h"
#include "util/channel.h"

struct ImGuiIO;

namespace kovalith {

struct App;

// Hands the glyphs added to the font atlas since the last call to the renderer's copy of its texture:
// the rows that changed, or, when the texture grew, a new texture through `destroy_texture` and
// `create_texture`. Call after Render and before the renderer draws. True when anything was handed over.
bool upload_new_glyphs(void (*destroy_texture)(), bool (*create_texture)());

// Takes every answer about the desktop's preference that is waiting, the last one holding: `app.dark`
// follows it (no stated preference: dark), and the next frame draws in that style. True when one was
// waiting.
bool apply_color_scheme(App& app, Receiver<ColorScheme>& answers);

// Whether the frame just drawn needs one more frame before the loop may sleep: ImGui lays out some changes
// one frame late, so a frame that served a worker's immediate request (`served_request`) or in which a
// mouse button went up (a click changes the state only then) must be followed by a frame that shows the
// result; and a frame in which a button went down needs one too, since its release may have come in the
// same batch of events and is seen only by the next frame.
bool needs_settle_frame(bool served_request, const ImGuiIO& io);

// Takes the user's locale for messages and character types only, so that the toolkits' own dialogs (the
// folder picker) speak the user's language; numbers and everything else keep the C locale.
void use_user_language();

// Decodes the icon, opens the window "Kovalith by orsaley" (1080 by 700, at least 760 by 480), builds the
// App and runs frames until the window is closed. Returns 0 after a normal close and 1 when the window or
// its renderer cannot start (the reason on standard error). A broken built-in icon ends the program with
// "bundled icon is a valid PNG" before any window opens.
int run_desktop(int argc, char** argv);

}  // namespace kovalith
