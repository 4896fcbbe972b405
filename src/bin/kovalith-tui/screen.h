// The terminal program's screen: title, category tabs, result list, status and help rows, pop-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cell_buffer.h"
#include "scan/records.h"
#include "session/result_list.h"

namespace kovalith {

struct TuiApp;
enum class TuiDialog : uint8_t;

// Paints the whole frame from the state. Changes nothing in the state except the list cursor and
// offset, which the list drawing brings into range.
void draw(TuiApp& app, CellBuffer& frame);

// The key hints for the dialog shown (or the main screen's when it is Closed), in rows of `width`
// columns: the whole help text in one row when it fits, else in two rows, else the shorter texts with
// the hints that can be spared left out until two rows take them. "q çık" and the keys of a dialog
// always show from 30 columns on.
std::vector<std::string> help_lines(TuiDialog dialog, int width);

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
