// Path keys of the scan's tables; the component-wise tests of the scan are in util/path_compare.h.
#pragma once

#include "util/path_compare.h"

#include <filesystem>

namespace kovalith {

// Hash consistent with path equality (`==`, component by component).
struct PathHash {
    size_t operator()(const std::filesystem::path& path) const noexcept { return std::filesystem::hash_value(path); }
};

}  // namespace kovalith
