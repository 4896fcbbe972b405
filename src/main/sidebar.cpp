// The sidebar.
#include "panels.h"

namespace kovalith {

void sidebar_contents(App&) {}

}  // namespace kovalith
