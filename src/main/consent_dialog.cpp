// The statistics consent dialog.
#include "panels.h"

namespace kovalith {

void consent_dialog(const Gui&, Telemetry&) {}

}  // namespace kovalith
