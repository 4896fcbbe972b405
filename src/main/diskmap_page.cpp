// The disk-map page: header row, progress and failure lines, the path row and the treemap with its clicks.
#include "diskmap_page.h"

#include <algorithm>
#include <cmath>

#include <imgui_stdlib.h>

#include "diskmap/treemap.h"
#include "emoji.h"
#include "file_picker.h"
#include "imgui_internals.h"
#include "panels.h"
#include "platform/dir_listing.h"
#include "platform/path_text.h"
#include "theme.h"
#include "ui_basics.h"
#include "util/number_text.h"
#include "util/size_text.h"
#include "util/text.h"
#include "workers.h"

namespace kovalith {

namespace {

using T = TerminalLook;
using D = DiskMapLook;

constexpr const char* kPrompt = "root@kovalith:~$ du --map";
constexpr const char* kMapButton = "▶ Haritala";
constexpr const char* kBrowseButton = "Gözat…";

// Pushes the text colour for this one item and pops it at once, so later items keep the style's
// colour.
void text_in(ImU32 colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

// "█" during the first half of every second of the input clock, else a blank.
const char* blink(double now) { return static_cast<int64_t>(std::floor(now * 2.0)) % 2 == 0 ? "█" : " "; }

// Falls back to the current font when the font set has no monospace face at `size`.
ImFont* page_font_or_current(const App& app, float size) {
    ImFont* font = app.fonts.get(FontFamily::Monospace, size);
    return font != nullptr ? font : ImGui::GetFont();
}

// The shown folder's path on disk: `base` and the names of the navigation path after the root.
std::filesystem::path shown_folder_path(const std::filesystem::path& base, const std::vector<const DirNode*>& nav) {
    // nav[0] is the measured root and stands for `base` itself, so names are joined from depth 1
    // on: a path of root, "a", "b" gives base/a/b.
    std::filesystem::path path = base;
    for (size_t d = 1; d < nav.size(); ++d) path /= nav[d]->name;
    return path;
}

// The field's text, trimmed, is the picker's starting folder; an empty field gives it none. The
// callback holds `app` by reference, so the App must still exist when a folder is chosen; it then
// writes the choice into the field and starts a new measurement.
void open_folder_picker(App& app, const Gui& gui) {
    const std::string start_text(trim_white_space(app.folder));
    std::optional<std::filesystem::path> start;
    if (!start_text.empty()) start = std::filesystem::path(start_text);
    open_file_picker(PickerKind::Folder, start, [&app, gui](std::filesystem::path chosen) {
        app.folder = path_display(chosen);
        start_diskmap(app, gui);
    });
}

}  // namespace

// `stack` is cut in place, so the App's own stack is repaired for later frames. For example, stack
// {2, 7}, where child 2 of the root has 5 children: 7 fits none, the stack becomes {2}, and the
// path is the root and its child 2.
std::vector<const DirNode*> navigation_path(const DirNode& root, std::vector<size_t>& stack) {
    std::vector<const DirNode*> nav{&root};
    for (size_t d = 0; d < stack.size(); ++d) {
        if (stack[d] >= nav.back()->children.size()) {
            stack.resize(d);
            break;
        }
        nav.push_back(&nav.back()->children[stack[d]]);
    }
    return nav;
}

std::filesystem::path reveal_target(const std::filesystem::path& base, const std::vector<const DirNode*>& nav,
                                    const DirNode& child) {
    const std::filesystem::path shown = shown_folder_path(base, nav);
    std::filesystem::path entry = shown / child.name;
    if (entry_info(entry, true)) return entry;
    return shown;
}

bool enterable(const DirNode& node) { return node.is_dir && !node.children.empty(); }

std::string tile_hover_text(const DirNode& child, uint64_t folder_size) {
    // A folder of size 0 divides by 1 instead, so the share is 0 rather than a division by zero. A
    // child of 250 bytes in a folder of 1000 gives 25.0, shown as "%25.0".
    const double share = static_cast<double>(child.size) * 100.0 / static_cast<double>(folder_size == 0 ? 1 : folder_size);
    return child.name + "\n" + format_size(child.size) + " · %" + fixed_decimal(share, 1) + "\n" +
           (enterable(child) ? "Tıkla: içine gir · Sağ tık: klasörde göster" : "Sağ tık: klasörde göster");
}

ImU32 tile_fill(uint32_t rrggbbaa, double factor) {
    const auto channel = [&](int shift) {
        const double v = std::round(static_cast<double>((rrggbbaa >> shift) & 0xFF) * factor);
        return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0));
    };
    return rgba((channel(24) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0));
}

void diskmap_frame(App& app, const Gui& gui) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, rgba(T::frame_fill));
    ImGui::PushStyleColor(ImGuiCol_Border, rgba(T::frame_border));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, T::frame_radius);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, T::frame_border_width);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(D::frame_margin, D::frame_margin));
    const bool visible = ImGui::BeginChild("diskmap_terminal", ImVec2(0, 0), true,
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    // The padding, rounding and colours are popped right after BeginChild: they shape only the
    // frame, and the page inside keeps the normal style.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    // The page is drawn only while the child is visible, but EndChild is called in every case, as
    // each BeginChild needs it.
    if (visible) diskmap_page(page_font_or_current(app, D::font_size), app.diskmap_job.has_value(), app, gui);
    ImGui::EndChild();
}

void diskmap_page(ImFont* font, bool running, App& app, const Gui& gui) {
    ImGui::PushFont(font);

    // The header row, then 6 points.
    const float row_top = ImGui::GetCursorPosY();
    const HeaderAction action = diskmap_header(font, running, app);
    // The next row starts a fixed height below the header's top, not after its last item, because
    // the header places its items with SetCursorPos at different heights.
    ImGui::SetCursorPosY(row_top + app.theme().min_widget_height + D::header_gap);

    if (running) {
        // The worker raises this counter while it measures, so it is read with an atomic load on
        // every frame.
        const uint64_t measured = app.diskmap_job->files_measured->load();
        text_in(rgba(T::bright_green), "[....] " + std::to_string(measured) + " dosya ölçüldü " + blink(ImGui::GetTime()));
    } else if (!app.diskmap) {
        ImGui::PushTextWrapPos(0.0f);
        text_in(rgba(D::failure), remap("[FAIL] " + app.status));
        ImGui::PopTextWrapPos();
    } else {
        // This call may shorten `app.diskmap_stack`, so the stack's size used for the treemap
        // below is already repaired.
        const std::vector<const DirNode*> nav = navigation_path(*app.diskmap, app.diskmap_stack);
        const DirNode& shown = *nav.back();
        std::optional<size_t> clicked_depth;
        diskmap_breadcrumb(nav, font, clicked_depth, shown);
        // The default item spacing below the crumbs is taken back and replaced by the page's own
        // gap.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + D::crumb_gap);
        const TreemapClicks clicks = diskmap_treemap(app, shown, app.diskmap_stack.size(), font);

        // The index refers to `shown`'s children, the same folder the treemap just laid out.
        if (clicks.revealed) reveal_in_explorer(reveal_target(app.diskmap_folder, nav, shown.children[*clicks.revealed]));
        // The navigation, once every tile is drawn: a crumb wins over a tile.
        if (clicked_depth) {
            // A click on the last crumb (a depth equal to the stack's size) changes nothing; a
            // shallower one cuts the stack. For example, stack {3, 1, 4} and a click on depth 1
            // leave {3}.
            if (*clicked_depth < app.diskmap_stack.size()) app.diskmap_stack.resize(*clicked_depth);
        } else if (clicks.entered) {
            app.diskmap_stack.push_back(*clicks.entered);
        }
    }
    ImGui::PopFont();

    // The header's clicks act last, so that the map drawn this frame stays consistent.
    if (action == HeaderAction::Map) start_diskmap(app, gui);
    if (action == HeaderAction::Browse) open_folder_picker(app, gui);
}

HeaderAction diskmap_header(ImFont* font, bool running, App& app) {
    HeaderAction action = HeaderAction::None;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row_height = app.theme().min_widget_height;
    const ImVec2 top = ImGui::GetCursorPos();
    const float right = ImGui::GetContentRegionMax().x;
    const float font_size = font->FontSize;

    // The prompt, centred in the row.
    ImGui::SetCursorPos(ImVec2(top.x, top.y + (row_height - font_size) / 2));
    text_in(rgba(T::dim_green), kPrompt);
    // The item rectangle is in screen coordinates; subtracting the window's position and adding
    // its scroll turns it into the cursor coordinates that SetCursorPos expects.
    const float prompt_end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();

    // From the right: "▶ Haritala", "Gözat…", then the field in what is left.
    const std::string map_text = remap_tinted(kMapButton);  // ▶ in the button's text colour
    const float map_width = ImGui::CalcTextSize(map_text.c_str()).x + style.FramePadding.x * 2;
    const float browse_width = ImGui::CalcTextSize(kBrowseButton).x + style.FramePadding.x * 2;
    const float map_x = right - map_width;
    const float browse_x = map_x - style.ItemSpacing.x - browse_width;
    const float field_x = prompt_end + style.ItemSpacing.x;
    // The field is kept at least 1 wide, because ImGui reads a zero or negative item width as a
    // distance from the right edge.
    const float field_width = std::max(1.0f, browse_x - style.ItemSpacing.x - field_x);

    ImGui::SetCursorPos(ImVec2(field_x, top.y + (row_height - D::field_height) / 2));
    ImGui::SetNextItemWidth(field_width);
    // The vertical frame padding is chosen so that the text sits centred in a field of
    // `D::field_height`.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(style.FramePadding.x, std::max(0.0f, (D::field_height - font_size) / 2)));
    // The field keeps the terminal's dark look in both styles, outlined so that it stands out from the frame.
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(T::bright_green));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, rgba(D::field_fill));
    {
        const FieldOutline outline(rgba(D::field_outline));
        ImGui::InputText("##diskmap_folder", &app.folder);
    }
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();

    // Only the buttons are inside the disabled block; the field above it stays editable during a
    // measurement.
    ImGui::BeginDisabled(running);
    ImGui::SetCursorPos(ImVec2(browse_x, top.y));
    if (ImGui::Button(kBrowseButton, ImVec2(browse_width, row_height))) action = HeaderAction::Browse;

    ImGui::SetCursorPos(ImVec2(map_x, top.y));
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(T::button_text));
    // All three button states get the same green, so the button does not change colour on hover or
    // press.
    for (ImGuiCol col : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        ImGui::PushStyleColor(col, rgba(T::bright_green));
    if (ImGui::Button(map_text.c_str(), ImVec2(map_width, row_height))) action = HeaderAction::Map;
    // Four colours: the button text and the three button states.
    ImGui::PopStyleColor(4);
    ImGui::EndDisabled();
    return action;
}

void diskmap_breadcrumb(const std::vector<const DirNode*>& nav, ImFont* font, std::optional<size_t>& clicked_depth,
                        const DirNode& shown) {
    // Zero horizontal spacing lets the crumbs and separators join into one line of text.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, ImGui::GetStyle().ItemSpacing.y));
    // `right` is in screen coordinates, like GetItemRectMax, so the fit test in `place` compares
    // like with like.
    const float right = ImGui::GetWindowPos().x + ImGui::GetContentRegionMax().x;
    bool first = true;
    // Each piece goes on the row of the one before when it fits, else starts the next row.
    const auto place = [&](const std::string& text, ImU32 colour) {
        // The first piece never joins a row; each later one is measured in the page font at its
        // own size before it is joined.
        if (!first && ImGui::GetItemRectMax().x + font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text.c_str()).x <= right)
            ImGui::SameLine(0.0f, 0.0f);
        first = false;
        text_in(colour, text);
    };
    for (size_t d = 0; d < nav.size(); ++d) {
        const bool last = d + 1 == nav.size();
        place(remap(nav[d]->name), rgba(last ? T::bright_green : T::dim_green));
        // The hover test reads the crumb's name just placed; the separator comes after it and does
        // not react to clicks.
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) clicked_depth = d;
        }
        if (!last) place(" / ", rgba(T::dim_green));
    }
    place("  [" + format_size(shown.size) + "]", rgba(T::bright_green));
    ImGui::PopStyleVar();
}

TreemapClicks diskmap_treemap(const App& app, const DirNode& shown, size_t depth, ImFont* font) {
    TreemapClicks clicks;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail(std::max(0.0f, ImGui::GetContentRegionAvail().x), std::max(0.0f, ImGui::GetContentRegionAvail().y));
    std::vector<uint64_t> sizes;
    sizes.reserve(shown.children.size());
    for (const DirNode& child : shown.children) sizes.push_back(child.size);
    // rects[i] is used as the tile of shown.children[i]; the loop runs over the rectangles
    // squarify returns.
    const std::vector<TreemapRect> rects = squarify(sizes, TreemapRect{origin.x, origin.y, avail.x, avail.y});

    ImFont* size_font = page_font_or_current(app, D::size_font_size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < rects.size(); ++i) {
        const DirNode& child = shown.children[i];
        const TreemapRect& r = rects[i];
        const ImVec2 min(r.x + D::tile_margin, r.y + D::tile_margin);
        const ImVec2 max(r.x + r.width - D::tile_margin, r.y + r.height - D::tile_margin);
        const float width = max.x - min.x, height = max.y - min.y;
        // Each tile is shrunk by the margin on all sides; a tile left under 1 pixel wide or high
        // is skipped and gets no button, so it cannot be clicked.
        if (width < 1.0f || height < 1.0f) continue;

        // The depth is part of the identity, so a button held on a tile does not pass to the tile
        // at the same index after entering a folder.
        ImGui::PushID("map");
        ImGui::PushID(static_cast<int>(depth));
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetCursorScreenPos(min);
        // The button reacts to the left button only; the right click is read separately just
        // below.
        const bool clicked = ImGui::InvisibleButton("tile", ImVec2(width, height), ImGuiButtonFlags_MouseButtonLeft);
        const bool hovered = ImGui::IsItemHovered();
        const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right);
        ImGui::PopID();
        ImGui::PopID();
        ImGui::PopID();

        // The palette repeats by the tile's index.
        const uint32_t colour = D::tiles[i % D::tiles.size()];
        draw->AddRectFilled(min, max, tile_fill(colour, hovered ? D::fill_hovered : D::fill_resting), D::tile_radius);
        // The outline is drawn half a pixel inside, so its 1-pixel line falls on whole pixels.
        draw->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), rgba(colour),
                      D::tile_radius, 0, 1.0f);
        // Names and sizes appear only on tiles large enough to hold them, and the clip rectangle
        // keeps long names inside the tile.
        if (width > D::tile_text_min_width && height > D::tile_text_min_height) {
            draw->PushClipRect(ImVec2(min.x + D::tile_text_inset, min.y + D::tile_text_inset),
                               ImVec2(max.x - D::tile_text_inset, max.y - D::tile_text_inset), true);
            const std::string name = remap(child.name);
            const ImVec2 name_at(min.x + 7, min.y + 6);
            draw->AddText(font, D::font_size, name_at, rgba(D::tile_name), name.c_str());
            log_rendered_text(name_at, name.c_str());  // for the toolkit's text capture
            const std::string size_text = format_size(child.size);
            const ImVec2 size_at(min.x + 7, min.y + 22);
            draw->AddText(size_font, D::size_font_size, size_at, rgba(colour), size_text.c_str());
            log_rendered_text(size_at, size_text.c_str());
            draw->PopClipRect();
        }

        const bool can_enter = enterable(child);
        if (hovered) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(remap(tile_hover_text(child, shown.size)).c_str());
            ImGui::EndTooltip();
            if (can_enter) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // Only a folder with entries can be entered, while any tile, file or folder, can be shown
        // in the file manager.
        if (clicked && can_enter) clicks.entered = i;
        if (secondary) clicks.revealed = i;
    }
    // The cursor goes back to the map's origin and a Dummy of the whole area is added, so the
    // window's content covers the map drawn straight into the draw list.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(avail);
    return clicks;
}

}  // namespace kovalith
