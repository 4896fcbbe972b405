// The top bar.
#include "panels.h"

namespace kovalith {

void top_bar(App&, ImU32) {}

}  // namespace kovalith
