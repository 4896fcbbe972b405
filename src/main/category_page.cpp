// The category page: the folder card, the statistics cards and the view below them (waiting panel,
// start screen, or the results of the shown category).
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "emoji.h"
#include "file_picker.h"
#include "imgui_internals.h"
#include "page_widgets.h"
#include "panels.h"
#include "platform/folders.h"
#include "platform/path_text.h"
#include "result_list.h"
#include "util/size_text.h"
#include "util/text.h"
#include "workers.h"

namespace kovalith {

namespace {

// This is the folder field's target height. Its vertical frame padding is (34 − font size) / 2, at
// least 8: a 16-point font gives 9.
constexpr float kFieldHeight = 34.0f;
constexpr float kRowHeightMin = 32.0f;
constexpr float kScanButtonWidth = 110.0f;
// Stat cards with an inner width above this show their value at 26 points; narrower ones use 19.
constexpr float kNarrowCard = 150.0f;
constexpr float kMinListRows = 3.0f;

struct CategoryText {
    const char* icon;
    const char* title;
    const char* description;
};

// The table is indexed by Category's numeric value, so its order must match the enum. An index out
// of range falls back to the first entry.
const CategoryText& category_text(Category category) {
    static const std::array<CategoryText, 4> texts{{
        {"📋", "Kopyalar", "İçeriği birebir aynı dosyalar. Her grubun ilk kopyası korunur, fazlası seçilir."},
        {"🗑", "Gereksiz dosyalar",
         "Uygulama önbellekleri, çöp kutusu, geçici dosyalar, yedekler ve loglar. Önbellekler gerektiğinde yeniden "
         "oluşturulur."},
        {"⬇", "Eski indirmeler", "İndirilenler klasöründe 90 günden uzun süredir değişmemiş dosyalar."},
        {"📦", "Büyük dosyalar", "500 MB ve üzeri dosyalar. Gerçekten gerekli olup olmadığını kontrol edin."},
    }};
    const auto index = static_cast<size_t>(category);
    return texts[index < texts.size() ? index : 0];
}

// What the page shows, read from the state on every frame (the list's totals are kept with it).
struct PageFigures {
    size_t found_count = 0;
    uint64_t found_bytes = 0;
    size_t selected_count = 0;
    uint64_t selected_bytes = 0;
    uint64_t examined = 0;
};

PageFigures figures(const App& app) {
    PageFigures f;
    const Totals found = app.items.found(), selected = app.items.selected();
    f.found_count = found.count;
    f.found_bytes = found.bytes;
    f.selected_count = selected.count;
    f.selected_bytes = selected.bytes;
    // While a scan job exists, the count comes live from its atomic counter. The relaxed load only
    // feeds a display figure. Without a job, the stored files_scanned is shown.
    f.examined = app.scan_job ? app.scan_job->files_seen->load(std::memory_order_relaxed) : app.files_scanned;
    return f;
}

// Folders that known_folder cannot resolve get no button. A button wraps to a new line when it
// would pass `width`, but the first one on a line is always placed. With width 200, 90-point
// buttons and spacing 8, the second ends at 188 and fits, while the third would end at 286 and
// wraps.
void quick_folder_buttons(App& app, bool busy, float width) {
    struct Quick {
        const char* text;
        KnownFolder folder;
    };
    static constexpr Quick kQuick[] = {{"Ana klasör", KnownFolder::Profile},
                                       {"İndirilenler", KnownFolder::Downloads},
                                       {"Masaüstü", KnownFolder::Desktop},
                                       {"Belgeler", KnownFolder::Documents}};
    const ButtonLook look;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float x = start.x, y = start.y;
    bool line_empty = true;
    for (const Quick& quick : kQuick) {
        const std::optional<std::filesystem::path> folder = known_folder(quick.folder);
        if (!folder) continue;
        const ImVec2 size = button_size(app, quick.text, look);
        if (!line_empty && x + size.x > start.x + width) {
            x = start.x;
            y += size.y + ImGui::GetStyle().ItemSpacing.y;
        }
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        // Buttons are disabled while busy. A click writes the folder's display path into the
        // field.
        if (look_button(app, quick.text, quick.text, look, !busy)) app.folder = path_display(*folder);
        x += size.x + spacing;
        line_empty = false;
    }
}

// The scan button, "Gözat…" and the quick folders, laid out from the right edge of `width`.
void scan_folder_row(App& app, const Gui& gui, bool busy, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;

    // The label follows the scan job. The button stays disabled while busy, so it cannot start a
    // second scan.
    const char* scan_text = app.scan_job ? "Taranıyor…" : "🔍  Tara";
    const ButtonLook scan_look{.fill = rgba(kAccent), .text = rgba(kWhite), .min_size = {kScanButtonWidth, kRowHeightMin}};
    const ImVec2 scan_size = button_size(app, scan_text, scan_look);
    const ButtonLook browse_look{.min_size = {0, kRowHeightMin}};
    const ImVec2 browse_size = button_size(app, "Gözat…", browse_look);

    // Buttons are placed from the right edge leftwards, and `right` shrinks by each width plus
    // spacing.
    float right = start.x + width;
    ImGui::SetCursorScreenPos(ImVec2(right - scan_size.x, start.y));
    if (look_button(app, "scan", scan_text, scan_look, !busy)) start_scan(app, gui);
    right -= scan_size.x + spacing;

    ImGui::SetCursorScreenPos(ImVec2(right - browse_size.x, start.y));
    // Browsing is also disabled while any file picker is already open.
    if (look_button(app, "browse", "Gözat…", browse_look, !busy && !file_picker_open())) {
        const std::string trimmed(trim_white_space(app.folder));
        std::optional<std::filesystem::path> from;
        // The picker starts from the typed folder only when the field is not blank after trimming.
        if (!trimmed.empty()) from = std::filesystem::path(trimmed);
        App* target = &app;
        open_file_picker(PickerKind::Folder, from,
                         [target](std::filesystem::path picked) { target->folder = path_display(picked); });
    }
    right -= browse_size.x + spacing;
    // Leaves an 8-point gap between the quick folders and "Gözat…".
    right -= 8.0f;

    ImGui::SetCursorScreenPos(start);
    ImGui::BeginGroup();
    // The quick folders wrap within the width left of the buttons, clamped at zero.
    quick_folder_buttons(app, busy, std::max(0.0f, right - start.x));
    ImGui::EndGroup();
    // The row is at least kRowHeightMin tall, and taller when the quick folders wrap onto more
    // lines.
    const float bottom = std::max(start.y + kRowHeightMin, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos(start);
    // The cursor returns to the row's start, and the Dummy reserves the row's full height so what
    // follows goes below it.
    ImGui::Dummy(ImVec2(width, bottom - start.y));
}

void scan_folder_field(App& app, const Gui& gui, bool busy, float width) {
    const float font_height = ImGui::GetFontSize();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10.0f, std::max(8.0f, (kFieldHeight - font_height) / 2.0f)));
    ImGui::SetNextItemWidth(width);
    {
        const FieldOutline outline;
        ImGui::InputTextWithHint("##folder", "Taranacak klasör", &app.folder);
    }
    ImGui::PopStyleVar();
    scan_folder_row(app, gui, busy, width);
}

void stat_card(const App& app, const Palette& colours, float width, const std::string& caption,
               const std::string& value, const std::string& sub, std::optional<ImU32> value_colour) {
    Card card;
    const float inner = begin_card(card, width, colours);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    // The zero-height Dummy makes the card span its full inner width even when the labels are
    // short.
    ImGui::Dummy(ImVec2(inner, 0.0f));  // the card takes its whole column
    ellipsis_label(app, caption, 12.0f, colours.secondary_text, inner);
    label(app.fonts, value, inner > kNarrowCard ? 26.0f : 19.0f, value_colour.value_or(strong_text()));
    ellipsis_label(app, sub, 12.0f, colours.secondary_text, inner);
    ImGui::PopStyleVar();
    end_card(card, colours);
}

void stat_cards(const App& app, const Palette& colours, const PageFigures& f) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float available = ImGui::GetContentRegionAvail().x;
    // Three columns share the width minus two gaps: 620 available with spacing 8 gives 201.33
    // each. The column is never narrower than 1.
    const float column = std::max(1.0f, (available - 2.0f * spacing) / 3.0f);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float bottom = start.y;
    // Every card starts at the same y, shifted right by whole columns plus gaps.
    const auto place = [&](int index) {
        ImGui::SetCursorScreenPos(ImVec2(start.x + index * (column + spacing), start.y));
    };
    place(0);
    stat_card(app, colours, column, "Bulunan", format_size(f.found_bytes), std::to_string(f.found_count) + " dosya",
              std::nullopt);
    // `bottom` keeps the tallest card's lower edge, so the row reserves enough height for all
    // three.
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    place(1);
    stat_card(app, colours, column, "Kazanılacak alan", format_size(f.selected_bytes),
              std::to_string(f.selected_count) + " dosya seçili", colours.accent);
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    place(2);
    stat_card(app, colours, column, "Taranan dosya", std::to_string(f.examined),
              app.scan_job ? "tarama sürüyor…" : "toplam", std::nullopt);
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(available, bottom - start.y));
}

// The shared frame of the placeholder views: a quarter of the height left (at least 20) above a column
// of centred widgets.
float begin_placeholder() {
    // With 400 points of height left, the space is 100. With 60 left, it stays at 20.
    add_space(std::max(20.0f, ImGui::GetContentRegionAvail().y / 4.0f));
    return ImGui::GetContentRegionAvail().x;
}

void centre_item(float width, float item_width) {
    // Offsets the cursor by half the spare width, never negatively, so an item wider than the
    // column starts at its left.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - item_width) / 2.0f));
}

void scan_start_panel(const App& app, const Palette& colours) {
    const float width = begin_placeholder();
    // The column's left x is saved before centring, so the labels below start from it again.
    const float x = ImGui::GetCursorPosX();
    centre_item(width, 42.0f);
    spinner(42.0f, colours.accent);
    add_space(10.0f);
    ImGui::SetCursorPosX(x);
    centered_label(app, "Taranıyor…", 20.0f, strong_text(), width);
    // Without a scan job the count reads 0.
    const uint64_t seen = app.scan_job ? app.scan_job->files_seen->load(std::memory_order_relaxed) : 0;
    centered_label(app, std::to_string(seen) + " dosya incelendi. Sonuçlar birazdan görünecek.", 14.5f,
                   colours.secondary_text, width);
}

void busy_panel(const App& app, const Palette& colours, const char* heading, const char* text) {
    const float width = begin_placeholder();
    const float x = ImGui::GetCursorPosX();
    centre_item(width, 36.0f);
    spinner(36.0f, colours.accent);
    ImGui::SetCursorPosX(x);
    centered_label(app, heading, 17.0f, strong_text(), width);
    centered_label(app, text, 14.5f, colours.secondary_text, width);
}

void empty_state(const App& app) {
    const float width = begin_placeholder();
    const float x = ImGui::GetCursorPosX();
    centre_item(width, 44.0f);
    check_mark(44.0f, palette(app.theme().dark).empty_check);
    ImGui::SetCursorPosX(x);
    centered_label(app, "Bu kategoride temizlenecek dosya yok", 17.0f, strong_text(), width);
}

void start_screen(const App& app, const Palette& colours) {
    const float width = begin_placeholder();
    centered_label(app, remap_tinted("✨"), 56.0f, colours.accent, width);  // in the accent colour, not its own
    add_space(6.0f);
    centered_label(app, "Diskinizde yer açın", 22.0f, strong_text(), width);
    centered_label(app,
                   "Bir klasör seçip Tara'ya basın. Silmeden önce ne kadar yer kazanacağınızı göreceksiniz.",
                   14.5f, colours.secondary_text, width);
}

void notice_label(const App& app, const Palette& colours, const char* text) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float line = font_at(app, 14.5f)->FontSize;
    // The 14-point spinner is centred vertically on the text line: a 20-point line moves it down
    // by 3.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + std::max(0.0f, (line - 14.0f) / 2.0f)));
    spinner(14.0f, colours.accent);
    ImGui::SameLine();
    // After SameLine, y is set back to the line's start, so the label's top stays level with the
    // row rather than with the lowered spinner.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y));
    label(app.fonts, text, 14.5f, colours.accent);
}

// "Seçimi kaldır" and "Tümünü seç" from the right, the category's icon and title in the width left.
void selection_buttons(App& app) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    constexpr float kTitleRow = 36.0f;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const ButtonLook look;
    const ImVec2 clear_size = button_size(app, "Seçimi kaldır", look);
    const ImVec2 all_size = button_size(app, "Tümünü seç", look);

    float right = start.x + width - clear_size.x;
    // Each button is centred vertically in the 36-point title row.
    ImGui::SetCursorScreenPos(ImVec2(right, start.y + (kTitleRow - clear_size.y) / 2.0f));
    if (look_button(app, "clear", "Seçimi kaldır", look, true)) app.items.select_category(app.category, false);
    right -= spacing + all_size.x;
    ImGui::SetCursorScreenPos(ImVec2(right, start.y + (kTitleRow - all_size.y) / 2.0f));
    if (look_button(app, "all", "Tümünü seç", look, true)) app.items.select_category(app.category, true);

    const CategoryText& text = category_text(app.category);
    const std::string title = std::string(text.icon) + "  " + text.title;
    const float title_height = font_at(app, 20.0f)->FontSize;
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + (kTitleRow - title_height) / 2.0f));
    // The title gets the width left of "Tümünü seç" minus one spacing, and an ellipsis cuts it
    // when it does not fit.
    ellipsis_label(app, title, 20.0f, strong_text(), std::max(0.0f, right - spacing - start.x));

    ImGui::SetCursorScreenPos(start);
    // Reserves the full title row, since every item above was placed by absolute positions.
    ImGui::Dummy(ImVec2(width, kTitleRow));
}

void results_view(App& app, const Palette& colours) {
    selection_buttons(app);
    wrapped_label(app, category_text(app.category).description, 14.5f, colours.secondary_text);
    if (app.phase == ScanPhase::Listing)
        notice_label(app, colours,
                     "Taranıyor… Bulunanlar geldikçe listeye ekleniyor. Temizlik tarama bitince açılır.");
    else if (app.phase == ScanPhase::Comparing)
        notice_label(app, colours, "Dosyalar listelendi, kopyalar karşılaştırılıyor… Temizlik tarama bitince açılır.");
    add_space(6.0f);

    // True when the cached rows are from a category other than the one now shown.
    const bool other_category = app.shown_rows.category != app.category;
    const std::vector<ListRow>& rows = shown_rows(app.shown_rows, app.items, app.category);
    if (!rows.empty()) {
        Card card;
        const float margin = colours.card_margin;
        // The list takes the height left, but never less than three rows: in a low window the page
        // scrolls down to it instead. A point is left over so that a page that fits does not scroll.
        const float available_height = ImGui::GetContentRegionAvail().y - 2.0f * margin - 1.0f;
        begin_card(card, ImGui::GetContentRegionAvail().x, colours);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
        // Another category's list starts at its top, in the very frame it is shown.
        if (other_category) set_next_window_scroll(ImVec2(0.0f, 0.0f));
        file_list(app, rows, std::max(available_height, kMinListRows * kRowHeight));
        ImGui::PopStyleVar();
        end_card(card, colours);
    } else if (app.phase != ScanPhase::Done) {
        if (app.category == Category::Duplicate)
            busy_panel(app, colours, "Kopyalar aranıyor…",
                       "Dosya listesi bitince aynı boyuttaki dosyaların içerikleri karşılaştırılır. Diğer "
                       "kategorilere şimdiden bakabilirsiniz.");
        else
            busy_panel(app, colours, "Taranıyor…", "Bu kategoride henüz bir şey bulunmadı, tarama sürüyor.");
    } else {
        // Reached only when the scan is done and the category has no rows.
        empty_state(app);
    }
}

}  // namespace

void category_page(App& app, const Gui& gui) {
    // Both scanning and cleaning count as busy, and this disables the folder buttons.
    const bool busy = app.scan_job.has_value() || app.clean_job.has_value();
    const Palette colours = palette(app.theme().dark);

    Card folder_card;
    const float inner = begin_card(folder_card, ImGui::GetContentRegionAvail().x, colours);
    scan_folder_field(app, gui, busy, inner);
    end_card(folder_card, colours);
    add_space(12.0f);

    stat_cards(app, colours, figures(app));
    add_space(18.0f);

    // A scan job in the Done phase shows the starting panel. Without results, the start screen
    // shows; otherwise, the results.
    if (app.scan_job && app.phase == ScanPhase::Done)
        scan_start_panel(app, colours);
    else if (!app.has_results)
        start_screen(app, colours);
    else
        results_view(app, colours);
}

}  // namespace kovalith
