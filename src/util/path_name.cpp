// The file-name text of a path.
#include "util/path_name.h"

#include "platform/path_text.h"

namespace kovalith {

std::string file_name_string(const std::filesystem::path& path) {
    auto name = last_name(path);
    return name ? path_display(*name) : std::string();
}

}  // namespace kovalith
