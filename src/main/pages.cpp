// The central panel and its page dispatcher.
#include "panels.h"

namespace kovalith {

void central_panel(App& app, const Gui& gui) { show_page(app, gui); }

void show_page(App&, const Gui&) {}

}  // namespace kovalith
