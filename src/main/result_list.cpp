// The result list: rows built from the found items, painted on fixed-height strips, only those in view.
#include "result_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "emoji.h"
#include "imgui_internals.h"
#include "page_widgets.h"
#include "panels.h"
#include "platform/path_text.h"
#include "platform/reveal.h"
#include "util/size_text.h"
#include "util/thread.h"

namespace kovalith {

namespace {

// Row geometry, from the row's edges.
constexpr float kCheckCentreX = 20.0f;
constexpr float kCheckSize = 18.0f;
constexpr float kCheckRounding = 5.0f;
constexpr float kTextLeft = 44.0f;
constexpr float kNameTop = 6.0f;
constexpr float kFolderTop = 25.0f;
constexpr float kTextRightReserve = 194.0f;  // from the row's width: the texts end at right − 150
// Floor on the text width: for rows narrower than 234 the texts no longer stop at right − 150 but
// keep 40 points and run on under the reveal button and the size.
constexpr float kMinTextWidth = 40.0f;
// The reveal button's square spans right − 133 to right − 103, between the texts' end and the
// right-aligned size.
constexpr float kRevealCentreFromRight = 118.0f;
constexpr float kRevealSize = 30.0f;
constexpr float kRevealRounding = 7.0f;
constexpr float kSizeRightInset = 16.0f;
constexpr float kSeparatorInset = 6.0f;
constexpr float kRowRounding = 8.0f;

constexpr float kNameSize = 14.0f;
constexpr float kFolderSize = 11.5f;
constexpr float kMarkSize = 12.0f;  // the check mark's size in points
constexpr float kIconSize = 14.0f;
constexpr float kHeaderSize = 11.5f;

// `colour` with its alpha scaled by `factor`: on screen the same as the colour blended in at that share.
ImU32 faded(ImU32 colour, float factor) {
    // The alpha byte is scaled and rounded, and the colour bits are kept: alpha 255 at 0.6 gives
    // 153. A factor from 0 to 1 keeps the result within the byte.
    const auto alpha = static_cast<unsigned>(std::lround(((colour >> IM_COL32_A_SHIFT) & 0xFF) * factor));
    return (colour & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

// Paints `text` with its top-left corner at `pos`.
void paint(ImDrawList* dl, const App& app, float size, ImVec2 pos, ImU32 colour, std::string_view text) {
    // Empty text draws and logs nothing.
    if (text.empty()) return;
    // The emoji-mapped text is what is drawn and logged; measure maps the same way, so measured
    // and drawn widths agree.
    const std::string shown = remap(text);
    dl->AddText(font_at(app, size), size, pos, colour, shown.data(), shown.data() + shown.size());
    log_rendered_text(pos, shown.data(), shown.data() + shown.size());  // ImGui's text log, when on
}

// The size of the mapped text on one line: no wrap width, so height grows only with explicit line
// breaks.
ImVec2 measure(const App& app, float size, std::string_view text) {
    const std::string shown = remap(text);
    return font_at(app, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size());
}

// A strip the full width by kRowHeight that only shows text; its invisible button reserves the
// space and advances the cursor like an item row, but its click is ignored.
void duplicate_group_header(const App& app, uint64_t group, const Palette& colours) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // The "header" scope keeps header IDs apart from item rows, whose IDs are bare positions.
    ImGui::PushID("header");
    ImGui::PushID(static_cast<int>(group & 0x7FFFFFFF));
    ImGui::InvisibleButton("##strip", ImVec2(width, kRowHeight), ImGuiButtonFlags_None);
    ImGui::PopID();
    ImGui::PopID();
    const std::string text = group_header_text(app.items, group);
    // Placed so that the text's bottom sits 10 points above the strip's bottom: a 13-high text
    // starts at min.y + 23.
    const float height = measure(app, kHeaderSize, text).y;
    paint(ImGui::GetWindowDrawList(), app, kHeaderSize, ImVec2(min.x + 4.0f, min.y + kRowHeight - 10.0f - height),
          colours.secondary_text, text);
}

void file_row(App& app, size_t position, const Palette& colours) {
    const FoundItem& item = app.items[position];
    const Theme& theme = app.theme();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 max(min.x + width, min.y + kRowHeight);
    const float centre_y = min.y + kRowHeight / 2.0f;
    // The position, cut to a non-negative int, scopes this row's "reveal" and "row" IDs.
    ImGui::PushID(static_cast<int>(position & 0x7FFFFFFF));

    // The reveal button comes first so that it, not the row beneath it, takes the pointer.
    const ImVec2 reveal_centre(max.x - kRevealCentreFromRight, centre_y);
    const ImVec2 reveal_min(reveal_centre.x - kRevealSize / 2.0f, reveal_centre.y - kRevealSize / 2.0f);
    ImGui::SetCursorScreenPos(reveal_min);
    const bool reveal_clicked = ImGui::InvisibleButton("reveal", ImVec2(kRevealSize, kRevealSize));
    const bool reveal_hovered = ImGui::IsItemHovered();
    if (reveal_hovered) ImGui::SetTooltip("%s", "Klasörde göster");

    ImGui::SetCursorScreenPos(min);
    const bool row_clicked = ImGui::InvisibleButton("row", ImVec2(width, kRowHeight));
    const bool row_hovered = ImGui::IsItemHovered();
    ImGui::PopID();

    // A click on the reveal button never also flips the selection.
    if (reveal_clicked)
        reveal_in_explorer(item.path);
    else if (row_clicked)
        app.items.set_selected(position, !item.selected);
    // Counting the reveal button's hover keeps the row's background and the button painted while
    // the pointer is on the button.
    const bool hovered = row_hovered || reveal_hovered;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // 1. Background.
    if (item.selected)
        dl->AddRectFilled(min, max, faded(colours.accent, theme.dark ? 0.10f : 0.07f), kRowRounding);
    else if (hovered)
        dl->AddRectFilled(min, max, faded(theme.button_hovered_fill, 0.6f), kRowRounding);
    // 2. Separator.
    dl->AddLine(ImVec2(min.x + kSeparatorInset, max.y), ImVec2(max.x - kSeparatorInset, max.y),
                faded(colours.card_border, 0.6f), 1.0f);
    // 3. Check box.
    const ImVec2 box_min(min.x + kCheckCentreX - kCheckSize / 2.0f, centre_y - kCheckSize / 2.0f);
    // The 18-square box centred 20 points from the left edge spans 11 to 29.
    const ImVec2 box_max(box_min.x + kCheckSize, box_min.y + kCheckSize);
    if (item.selected) {
        dl->AddRectFilled(box_min, box_max, colours.accent, kCheckRounding);
        // check_mark lays itself out as an item at the cursor, so the cursor is moved to centre
        // the 12-point mark in the box.
        ImGui::SetCursorScreenPos(ImVec2(min.x + kCheckCentreX - kMarkSize / 2.0f, centre_y - kMarkSize / 2.0f));
        check_mark(kMarkSize, rgba(kWhite));
    } else {
        dl->AddRect(box_min, box_max, colours.secondary_text, kCheckRounding, 0, 1.5f);
    }
    // 4, 5. File name and folder line, both within the same width.
    const float text_width_max = std::max(width - kTextRightReserve, kMinTextWidth);
    // Both are cut in their logical order, each piece measured as it is drawn.
    const std::string name = cut_end(file_name_string(item.path), text_width_max,
                                     [&](std::string_view s) { return measure(app, kNameSize, s).x; });
    // The name keeps its beginning; the folder below is cut from the front, so its last folders
    // stay readable.
    paint(dl, app, kNameSize, ImVec2(min.x + kTextLeft, min.y + kNameTop), strong_text(), name);
    const std::string folder = cut_front(path_display(item.path.parent_path()), text_width_max,
                                         [&](std::string_view s) { return measure(app, kFolderSize, s).x; });
    paint(dl, app, kFolderSize, ImVec2(min.x + kTextLeft, min.y + kFolderTop), colours.secondary_text, folder);
    // 6. Reveal button, only while the row is under the pointer.
    if (hovered) {
        // Painted only on hover, although its invisible button exists on every row so the hover
        // can be detected.
        dl->AddRectFilled(reveal_min, ImVec2(reveal_min.x + kRevealSize, reveal_min.y + kRevealSize),
                          reveal_hovered ? theme.button_hovered_fill : theme.button_fill, kRevealRounding);
        const ImVec2 icon = measure(app, kIconSize, "📂");
        paint(dl, app, kIconSize, ImVec2(reveal_centre.x - icon.x / 2.0f, reveal_centre.y - icon.y / 2.0f),
              ImGui::GetColorU32(ImGuiCol_Text), "📂");
    }
    // 7. Size.
    const std::string size = format_size(item.size);
    // Right-aligned 16 from the right edge and centred vertically: a 60-wide size starts at right
    // − 76, clear of the reveal button.
    const ImVec2 size_text = measure(app, kNameSize, size);
    paint(dl, app, kNameSize, ImVec2(max.x - kSizeRightInset - size_text.x, centre_y - size_text.y / 2.0f),
          strong_text(), size);

    // The row's own SetCursorScreenPos calls moved the cursor inside the row; it ends at the row's
    // bottom-left edge.
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y));
}

}  // namespace

// Headers depend on runs: groups [3, 3, 0, 5] give H3, I, I, I, H5, I. A group-0 item does not
// reset last_group, so [3, 0, 3] gets one header, while [3, 5, 3] gets H3 twice. The reserve
// covers the items; headers grow the vector beyond it.
std::vector<ListRow> category_rows(const ResultList& items, Category category) {
    std::vector<ListRow> rows;
    const std::vector<size_t>& positions = items.rows(category);
    rows.reserve(positions.size());
    uint64_t last_group = 0;
    for (size_t i : positions) {
        const FoundItem& item = items[i];
        if (item.group != 0 && item.group != last_group) {
            rows.push_back({ListRow::Kind::GroupHeader, item.group});
            last_group = item.group;
        }
        rows.push_back({ListRow::Kind::Item, i});
    }
    return rows;
}

const std::vector<ListRow>& shown_rows(ShownRows& cache, const ResultList& items, Category category) {
    // A change of either the list's revision or the category rebuilds; the returned reference
    // lives in the cache until its next rebuild.
    if (cache.revision != items.revision() || cache.category != category)
        cache = ShownRows{items.revision(), category, category_rows(items, category)};
    return cache.rows;
}

std::string group_header_text(const ResultList& items, uint64_t group) {
    const GroupTotals copies = items.group(group);
    // Only the copies after the first count as gain: 3 copies of 2 MB give 4 MB; 0 or 1 copy gives
    // 0.
    const uint64_t gain = copies.count > 1 ? copies.each * (copies.count - 1) : 0;
    return "GRUP " + std::to_string(group) + "  ·  " + std::to_string(copies.count) + " kopya  ·  her biri " +
           format_size(copies.each) + "  ·  " + format_size(gain) + " kazanılabilir";
}

std::pair<size_t, size_t> visible_rows(float top, float bottom, size_t rows) {
    // A negative top clamps to row 0; bottom gets one extra row past the last one it meets.
    const auto first = static_cast<size_t>(std::max(0.0f, std::floor(top / kRowHeight)));
    size_t end = static_cast<size_t>(std::max(0.0f, std::ceil(bottom / kRowHeight))) + 1;
    // Guards a bottom above top, which would otherwise give end before first.
    if (end < first) end = first;
    // When the window runs past the list, it keeps its length and slides back to end at the last
    // row: top 920 and bottom 1380 over 15 rows give first 20, end 31, length 11, so (4, 15); a
    // length of at least the row count gives (0, rows).
    if (end > rows) {
        const size_t length = end - first;
        end = rows;
        return {length >= rows ? 0 : rows - length, end};
    }
    return {first, end};
}

void file_list(App& app, const std::vector<ListRow>& rows, float max_height) {
    const Palette colours = palette(app.theme().dark);
    const float content = kRowHeight * static_cast<float>(rows.size());
    // Between one row and max_height: 3 rows want 138 and get it under a 400 limit; an empty list
    // still keeps one 46-high strip.
    const float height = std::max(kRowHeight, std::min(content, max_height));
    // A transparent child background lets the card behind the list show through.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("result_list", ImVec2(ImGui::GetContentRegionAvail().x, height), false);
    ImGui::PopStyleVar();  // the list's padding only: the rows' hover texts keep the theme's
    // Zero vertical spacing makes each row advance the cursor by exactly kRowHeight, the height
    // the clipper is given; this push is the one popped after the loop.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));

    // The clipper makes the scroll content as high as all rows and lays out only the rows in view, and
    // with them the window of rows `visible_rows` names, so that a list that shrank under a scroll
    // position of the last frame still fills the view.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float top = ImGui::GetScrollY();
    // The view's bottom is the scroll position plus the child's height.
    const auto [first, end] = visible_rows(top, top + ImGui::GetWindowHeight(), rows.size());
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()), kRowHeight);
    // The forced range is added to the rows the clipper finds in view, so after a shrink the
    // slid-back window is laid out too.
    if (first < end) clipper.ForceDisplayRangeByIndices(static_cast<int>(first), static_cast<int>(end));
    while (clipper.Step())
        for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
            // Each row is placed by its index from the list's origin, independent of where the
            // clipper left the cursor.
            ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kRowHeight * static_cast<float>(k)));
            const ListRow& row = rows[static_cast<size_t>(k)];
            if (row.kind == ListRow::Kind::GroupHeader)
                duplicate_group_header(app, row.value, colours);
            else if (row.value < app.items.size())
                file_row(app, row.value, colours);
        }

    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void reveal_in_explorer(const std::filesystem::path& path) {
    // The lambda holds its own copy of the path, so the caller's path may go away before the
    // thread runs.
    spawn_detached([path] {
        if (const auto error = reveal_path(path))
            std::fprintf(stderr, "could not open folder: %s\n", error->text().c_str());
    });
}

}  // namespace kovalith
