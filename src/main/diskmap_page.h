// The disk-map page: the folder row, the measurement's progress or failure, and the finished map as a
// squarified treemap of the shown folder under a clickable path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "app.h"
#include "diskmap/disk_map.h"
#include "gui_context.h"

namespace kovalith {

// The nodes from `root` to the shown folder, root first, following the child indices of `stack`. An index
// that fits no child cuts `stack` there, so the path always ends at a node of the tree.
std::vector<const DirNode*> navigation_path(const DirNode& root, std::vector<size_t>& stack);

// The path on disk of `child`, an entry of the last node of `nav`: `base` joined with the names of the
// path's nodes after the root and the child's name. When nothing exists there (the fold node, an entry
// removed since the measurement) the shown folder's own path instead.
std::filesystem::path reveal_target(const std::filesystem::path& base, const std::vector<const DirNode*>& nav,
                                    const DirNode& child);

// Whether a click on `node`'s tile enters it: a folder with at least one entry.
bool enterable(const DirNode& node);

// The hover text of `child`'s tile in a folder of `folder_size` bytes: name, size, share in percent with
// one decimal, and the hint of what a click does.
std::string tile_hover_text(const DirNode& child, uint64_t folder_size);

// The fill of a tile: every channel of the palette colour `rrggbbaa`, alpha included, times `factor`,
// rounded and kept within 0 to 255.
ImU32 tile_fill(uint32_t rrggbbaa, double factor);

// What the clicks on the header row ask for.
enum class HeaderAction : uint8_t { None, Map, Browse };

// What the clicks on the treemap ask for: a tile to enter and a tile to show in the file manager, by
// their position among the shown folder's children.
struct TreemapClicks {
    std::optional<size_t> entered;
    std::optional<size_t> revealed;
};

// The page body: the header row, then the progress line while `running`, the failure line with
// `app.status` while no map exists, or the path row and the treemap of the shown folder.
void diskmap_page(ImFont* font, bool running, App& app, const Gui& gui);

// The header row: the prompt, the field that edits `app.folder` (editable while a measurement runs) and the
// buttons "Gözat…" and "▶ Haritala", which react only while none runs.
HeaderAction diskmap_header(ImFont* font, bool running, App& app);

// The row of crumbs of `nav`, wrapping at the available width, with the shown folder's size after it;
// a click on a crumb stores its depth (root 0) into `clicked_depth`.
void diskmap_breadcrumb(const std::vector<const DirNode*>& nav, ImFont* font, std::optional<size_t>& clicked_depth,
                        const DirNode& shown);

// The tiles of `shown`'s children in all the space left, laid out by squarify; `depth` (the length of the
// navigation stack) is part of every tile's identity.
TreemapClicks diskmap_treemap(const App& app, const DirNode& shown, size_t depth, ImFont* font);

}  // namespace kovalith
