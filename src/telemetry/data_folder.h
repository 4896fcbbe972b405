// The program's data folder under the roaming application-data folder, with the move of the older folder.
#pragma once

#include <filesystem>
#include <optional>

namespace kovalith {

// The folder `kovalith` under the roaming application-data folder; nothing when that folder is not known.
// When `kovalith` cannot be read and an older `quillstone` folder exists beside it, the older folder is
// renamed to `kovalith` first (a failed rename is ignored). Never creates the folder.
std::optional<std::filesystem::path> data_folder();

}  // namespace kovalith
