// The footer and the clean confirmation.
#include "panels.h"

namespace kovalith {

void footer_panel(App&) {}

void confirm_clean_dialog(App&, size_t, uint64_t) {}

}  // namespace kovalith
