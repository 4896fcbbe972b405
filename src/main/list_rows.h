// The rows of the desktop result list: what one row shows, and the row list kept for the shown category.
#pragma once

#include <cstdint>
#include <vector>

#include "scan/records.h"

namespace kovalith {

// One row of the result list: a duplicate group's header, or an item by its position in `items`.
struct ListRow {
    enum class Kind : uint8_t { GroupHeader, Item };
    Kind kind = Kind::Item;
    uint64_t value = 0;  // the group number (never 0) for a header, the item's position for an item

    bool operator==(const ListRow&) const = default;
};

// The row list of one category as built from one revision of the result list (revision 0: none yet).
struct ShownRows {
    uint64_t revision = 0;
    Category category = Category::Duplicate;
    std::vector<ListRow> rows;
};

}  // namespace kovalith
