// The central panel and its page dispatcher.
#include "panels.h"

namespace kovalith {

// Drawn each frame as the central panel's contents; it adds nothing beyond the page dispatch.
void central_panel(App& app, const Gui& gui) { show_page(app, gui); }

void show_page(App& app, const Gui& gui) {
    switch (app.page) {
        case Page::Categories:
            category_page(app, gui);
            break;
        case Page::Hardware:
            // The app is passed as both the hardware view the page reads and the speed-test view
            // it may start a test through.
            hardware_page(app, app, app.fonts, gui);
            break;
        case Page::DiskMap:
            diskmap_frame(app, gui);
            break;
        case Page::AppLock:
            applock_page(app, app.fonts, app.theme());
            break;
        // Any other page value leaves the central panel empty for that frame.
        default:
            break;
    }
}

}  // namespace kovalith
