// The result list of the category page: its rows, built from the found items, and their drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app.h"
#include "scan/records.h"

namespace kovalith {

// The height of every row of the result list, header or item.
inline constexpr float kRowHeight = 46.0f;

// One row of the result list: a duplicate group's header, or an item by its position in `items`.
struct ListRow {
    enum class Kind : uint8_t { GroupHeader, Item };
    Kind kind = Kind::Item;
    uint64_t value = 0;  // the group number (never 0) for a header, the item's position for an item

    bool operator==(const ListRow&) const = default;
};

// The rows of `category`, in the order of `items`: one item row per item of the category, and before an
// item whose group is not 0 and differs from the group of the last header, a header of that group.
std::vector<ListRow> category_rows(const std::vector<FoundItem>& items, Category category);

// The text of a duplicate group's header: its number, its copies in `items`, the size of each and the
// space its later copies take.
std::string group_header_text(const std::vector<FoundItem>& items, uint64_t group);

// The first and the end row (not included) laid out for a view from `top` to `bottom` of a list of
// `rows` rows: the rows the view meets, one more, and moved back to end with the last row when needed.
std::pair<size_t, size_t> visible_rows(float top, float bottom, size_t rows);

// The content of the list card: a scroll area `height` high at most, with only the rows in view laid out.
// A click on a row flips its item's selection; the folder button of a row reveals the item's file.
void file_list(App& app, const std::vector<ListRow>& rows, float max_height);

}  // namespace kovalith
