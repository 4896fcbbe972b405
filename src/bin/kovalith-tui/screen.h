// The terminal program's screen: title, category tabs, result list, status and help rows, pop-up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cell_buffer.h"
#include "scan/records.h"
#include "session/result_list.h"

namespace kovalith {

struct TuiApp;

// Paints the whole frame from the state. Changes nothing in the state except the list cursor and
// offset, which the list drawing brings into range.
void draw(TuiApp& app, CellBuffer& frame);

// The four tab titles in tab order.
std::vector<std::string> tab_titles(const ResultList& items);

// "{name} ({count}, {size})" over all items of the category, selected or not.
std::string tab_title(const ResultList& items, Category category);

// The indices into `items` of the category's items, in list order (kept by the list itself).
const std::vector<size_t>& visible_indices(const TuiApp& app, Category category);

// "[x] {size:>10}  #{group:<4} {path}": the mark, the size right-aligned in 10 characters, the group
// (only for duplicates) and the path in display form. Widths count characters; nothing is cut.
std::string row_text(const FoundItem& item);

}  // namespace kovalith
