// The result list of the category page: its rows, built from the found items, and their drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app.h"
#include "list_rows.h"
#include "scan/records.h"

namespace kovalith {

// The height of every row of the result list, header or item.
inline constexpr float kRowHeight = 46.0f;

// The rows of `category`, in the order of `items`: one item row per item of the category, and before an
// item whose group is not 0 and differs from the group of the last header, a header of that group.
std::vector<ListRow> category_rows(const ResultList& items, Category category);

// The row list of `category`, from `cache` while it was built from the current revision of `items` and
// for that category, else built again into it.
const std::vector<ListRow>& shown_rows(ShownRows& cache, const ResultList& items, Category category);

// The text of a duplicate group's header: its number, its copies in `items`, the size of each and the
// space its later copies take.
std::string group_header_text(const ResultList& items, uint64_t group);

// The first and the end row (not included) laid out for a view from `top` to `bottom` of a list of
// `rows` rows: the rows the view meets, one more, and moved back to end with the last row when needed.
std::pair<size_t, size_t> visible_rows(float top, float bottom, size_t rows);

// The content of the list card: a scroll area `height` high at most, with only the rows in view laid out.
// A click on a row flips its item's selection; the folder button of a row reveals the item's file.
void file_list(App& app, const std::vector<ListRow>& rows, float max_height);

}  // namespace kovalith
