// The sidebar: the four category entries with counts and sizes, the system pages and the statistics
// checkbox at the bottom edge.
#include <algorithm>
#include <array>
#include <string>

#include <imgui.h>

#include "emoji.h"
#include "page_widgets.h"
#include "panels.h"
#include "ui_basics.h"
#include "util/size_text.h"
#include "workers.h"

namespace kovalith {

namespace {

constexpr float kEntryHeight = 54.0f;
constexpr float kEntryRadius = 10.0f;
constexpr float kIconSize = 19.0f;
constexpr float kTitleSize = 14.5f;
constexpr float kSubtitleSize = 12.0f;
constexpr float kPillTextSize = 12.0f;
constexpr int kSelectedAlpha = 41;
constexpr float kTitlePillGap = 6.0f;  // between a shortened title and the count pill
constexpr float kCheckboxBottomSpace = 14.0f;  // below the statistics checkbox

struct CategoryEntry {
    Category category;
    const char* icon;
};
constexpr std::array<CategoryEntry, 4> kCategoryEntries{{
    {Category::Duplicate, "📋"},
    {Category::Junk, "🗑"},
    {Category::OldDownload, "⬇"},
    {Category::Large, "📦"},
}};

// Draws `text` with its anchor point at `pos`: `anchor` is the fraction of its size to the left and above.
void paint_text(ImDrawList* dl, const FontSet& fonts, float size, ImVec2 pos, ImVec2 anchor, ImU32 colour,
                const std::string& text) {
    ImFont* font = fonts.get(FontFamily::Proportional, size);
    if (font == nullptr) font = ImGui::GetFont();
    const std::string shown = remap(text);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.c_str());
    dl->AddText(font, size, ImVec2(pos.x - extent.x * anchor.x, pos.y - extent.y * anchor.y), colour, shown.c_str());
}

void section_heading(const App& app, const char* text, ImU32 secondary) {
    label(app.fonts, text, app.theme().text(TextRole::Small).size, secondary);
}

// The subtitle of the hardware entry: the first processor's name once the inventory is there.
std::string hardware_subtitle(const App& app) {
    if (app.hardware)
        for (const HwComponent& c : *app.hardware)
            if (c.kind != nullptr && std::string_view(c.kind) == "İşlemci") return c.name;
    return "Bileşenler ve markalar";
}

}  // namespace

bool sidebar_entry(const App& app, bool selected, const std::string& icon, const std::string& title, size_t count,
                   const std::string& subtitle) {
    const Theme& theme = app.theme();
    const Palette colours = palette(theme.dark);
    const ImU32 strong = strong_text();

    // 1. The clickable rectangle, the whole available width by 54.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::PushID(title.c_str());
    const bool clicked = ImGui::InvisibleButton("entry", ImVec2(width, kEntryHeight));
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 max(min.x + width, min.y + kEntryHeight);
    const float mid = min.y + kEntryHeight * 0.5f;

    // The texts run on past the entry up to the panel's own edge.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 wpos = ImGui::GetWindowPos();
    dl->PushClipRect(wpos, ImVec2(wpos.x + ImGui::GetWindowWidth(), wpos.y + ImGui::GetWindowHeight()), false);

    // 2. Background: the accent at alpha 41 when selected, the hovered fill under the pointer.
    const ImU32 accent = colours.accent;
    if (selected)
        dl->AddRectFilled(min, max, (accent & ~IM_COL32_A_MASK) | (ImU32(kSelectedAlpha) << IM_COL32_A_SHIFT),
                          kEntryRadius);
    else if (hovered)
        dl->AddRectFilled(min, max, theme.button_hovered_fill, kEntryRadius);

    // 3. The bar at the left edge of a selected entry.
    if (selected) dl->AddRectFilled(ImVec2(min.x, min.y + 14), ImVec2(min.x + 3, min.y + 40), accent, 2.0f);

    // The count pill's text, when there is one: the title ends before the pill.
    const std::string digits = count != 0 ? std::to_string(count) : std::string();
    ImVec2 text(0, 0);
    if (count != 0) {
        ImFont* font = app.fonts.get(FontFamily::Proportional, kPillTextSize);
        if (font == nullptr) font = ImGui::GetFont();
        text = font->CalcTextSizeA(kPillTextSize, FLT_MAX, 0.0f, digits.c_str());
    }

    // 4-6. Icon, title and subtitle.
    // The icon takes its colour: drawn from its monochrome twin.
    paint_text(dl, app.fonts, kIconSize, ImVec2(min.x + 18, mid), ImVec2(0, 0.5f), selected ? accent : strong,
               remap_tinted(icon));
    std::string shown_title = title;
    if (count != 0) {
        const float pill_left = max.x - (text.x / 2 + 20) - (text.x + 16) / 2;
        shown_title = cut_end(title, std::max(0.0f, pill_left - kTitlePillGap - (min.x + 50)),
                              [&](std::string_view s) { return text_width(app, s, kTitleSize); });
    }
    paint_text(dl, app.fonts, kTitleSize, ImVec2(min.x + 50, min.y + 10), ImVec2(0, 0), strong, shown_title);
    paint_text(dl, app.fonts, kSubtitleSize, ImVec2(min.x + 50, min.y + 30), ImVec2(0, 0), colours.secondary_text,
               subtitle);

    // 7. The count pill at the right.
    if (count != 0) {
        const ImVec2 centre(max.x - (text.x / 2 + 20), mid);
        const ImVec2 half((text.x + 16) / 2, (text.y + 6) / 2);
        dl->AddRectFilled(ImVec2(centre.x - half.x, centre.y - half.y), ImVec2(centre.x + half.x, centre.y + half.y),
                          selected ? accent : theme.button_fill, 10.0f);
        paint_text(dl, app.fonts, kPillTextSize, centre, ImVec2(0.5f, 0.5f), selected ? rgba(kWhite) : strong, digits);
    }
    dl->PopClipRect();

    // 8. The pointing hand over the entry.
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return clicked;
}

void sidebar_contents(App& app) {
    const Palette colours = palette(app.theme().dark);
    const ImU32 secondary = colours.secondary_text;

    // 1. The categories' heading.
    ImGui::Dummy(ImVec2(0, 18));
    section_heading(app, "   KATEGORİLER", secondary);
    ImGui::Dummy(ImVec2(0, 2));

    // 2. The four categories, with the counts and sizes the list keeps.
    for (const CategoryEntry& entry : kCategoryEntries) {
        const Totals found = app.items.found(entry.category);
        const bool selected = app.page == Page::Categories && app.category == entry.category;
        if (sidebar_entry(app, selected, entry.icon, category_title(entry.category), found.count,
                          format_size(found.bytes))) {
            app.category = entry.category;
            app.page = Page::Categories;
        }
    }

    // 3. The system pages' heading.
    ImGui::Dummy(ImVec2(0, 14));
    section_heading(app, "   SİSTEM", secondary);
    ImGui::Dummy(ImVec2(0, 2));

    // 4. Hardware: entering it from another page restarts its typing animation.
    if (sidebar_entry(app, app.page == Page::Hardware, "🖥", "Donanım", 0, hardware_subtitle(app)) &&
        app.page != Page::Hardware) {
        app.page = Page::Hardware;
        app.hardware_opened_at = ImGui::GetTime();
    }

    // 5. Disk map: the first visit measures the folder when neither a map nor a measurement exists.
    const std::string map_subtitle = app.diskmap ? format_size(app.diskmap->size) : "Klasör boyutları";
    if (sidebar_entry(app, app.page == Page::DiskMap, "🗺", "Disk haritası", 0, map_subtitle)) {
        app.page = Page::DiskMap;
        if (!app.diskmap && !app.diskmap_job) start_diskmap(app, app.gui);
    }

    // 6. The app lock, only while a service exists.
    if (app.applock_state) {
        const size_t locked = app.applock_config.locked_apps.size();
        const std::string subtitle = locked > 0 ? std::to_string(locked) + " uygulama kilitli" : "Kapalı";
        if (sidebar_entry(app, app.page == Page::AppLock, "🔒", "Uygulama kilidi", 0, subtitle))
            app.page = Page::AppLock;
    }

    // 7. The statistics checkbox at the bottom edge; the height the panel needs for everything is kept for
    // the next frame's decision whether it scrolls.
    app.sidebar_height = ImGui::GetCursorPosY() + ImGui::GetFrameHeight() + kCheckboxBottomSpace;
    statistics_checkbox(app.telemetry, secondary);
}

}  // namespace kovalith
