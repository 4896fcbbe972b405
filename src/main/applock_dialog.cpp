// The unlock dialog of a locked application.
#include "panels.h"

namespace kovalith {

void applock_prompt_dialog(const std::string&, AppLockConfig&, const std::shared_ptr<AppLockState>&, std::string&,
                           std::string&, std::filesystem::path, bool&) {}

}  // namespace kovalith
