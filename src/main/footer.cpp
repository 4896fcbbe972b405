// The footer with the selection summary, "select all" and the clean button, and the clean confirmation.
#include <algorithm>
#include <string>

#include "page_widgets.h"
#include "panels.h"
#include "util/size_text.h"

namespace kovalith {

namespace {

constexpr uint32_t kRed = 0xE5484DFF;
constexpr float kFooterRow = 44.0f;
constexpr float kDialogWidth = 380.0f;


// The two lines at the left of the footer row, in `width`.
void footer_summary(const App& app, const Totals& selection, ImU32 secondary, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    ellipsis_label(app, std::to_string(selection.count) + " dosya seçildi", 14.5f, strong_text(), width);
    const std::string line =
        app.status.empty() ? "Gereksiz dosyalar kalıcı silinir, diğerleri çöp kutusuna taşınır." : app.status;
    if (ellipsis_label(app, line, 14.5f, secondary, width)) whole_text_tooltip(app, line);
    ImGui::PopStyleVar();
}

// The footer row from its right edge: clean button or progress, "select all", then the summary.
void footer_bar(App& app, const Totals& selection, ImU32 secondary, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    float right = start.x + width;
    const auto centred_y = [&](float height) { return start.y + (kFooterRow - height) / 2.0f; };

    // 1. The progress of a running clean, or the clean button.
    if (app.clean_job) {
        const uint64_t done = app.clean_job->progress->load(std::memory_order_relaxed);
        const uint64_t total = app.clean_job->total;
        const float fraction =
            std::min(1.0f, static_cast<float>(static_cast<double>(done) / static_cast<double>(std::max<uint64_t>(total, 1))));
        const std::string text = "Siliniyor… " + std::to_string(done) + "/" + std::to_string(total);
        const ImVec2 size(220.0f, 40.0f);
        right -= size.x;
        ImGui::SetCursorScreenPos(ImVec2(right, centred_y(size.y)));
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, rgba(kAccent));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, palette(app.theme().dark).progress_track);
        ImGui::PushStyleColor(ImGuiCol_Text, rgba(kWhite));
        ImGui::ProgressBar(fraction, size, text.c_str());
        ImGui::PopStyleColor(3);
    } else {
        const std::string text = "🗑  " + format_size(selection.bytes) + " temizle";
        const ButtonLook look{.fill = rgba(kRed), .text = rgba(kWhite), .text_size = 15.0f, .rounding = 10.0f,
                              .min_size = {170.0f, 40.0f}};
        const ImVec2 size = button_size(app, text, look);
        right -= size.x;
        ImGui::SetCursorScreenPos(ImVec2(right, centred_y(size.y)));
        if (look_button(app, "clean", text, look, app.can_clean())) {
            app.confirm_open = true;
            if (app.gui) app.gui->request_repaint();  // a new dialog takes a frame to size itself
        }
    }
    // 2, 3. "Select all" selects every category; the first copy of each duplicate group stays unselected.
    right -= spacing + 8.0f;
    const ButtonLook all_look{.text_size = 15.0f, .rounding = 10.0f, .min_size = {130.0f, 40.0f}};
    const ImVec2 all_size = button_size(app, "☑  Hepsini seç", all_look);
    right -= all_size.x;
    ImGui::SetCursorScreenPos(ImVec2(right, centred_y(all_size.y)));
    if (look_button(app, "select_all", "☑  Hepsini seç", all_look, !app.items.empty() && !app.clean_job))
        app.items.select_category(kAllCategories, true);
    // 4, 5. The summary in the width left.
    right -= spacing + 12.0f;
    const float lines = 2.0f * font_at(app, 14.5f)->FontSize + 2.0f;
    ImGui::SetCursorScreenPos(ImVec2(start.x, centred_y(lines)));
    ImGui::BeginGroup();
    footer_summary(app, selection, secondary, std::max(0.0f, right - start.x));
    ImGui::EndGroup();

    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, kFooterRow));
}

// "Temizle" and "Vazgeç" from the right edge of `width`.
void confirm_clean_buttons(App& app, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const ButtonLook clean_look{.fill = rgba(kRed), .text = rgba(kWhite)};
    const ButtonLook cancel_look;
    const ImVec2 clean_size = button_size(app, "Temizle", clean_look);
    const ImVec2 cancel_size = button_size(app, "Vazgeç", cancel_look);
    const float height = std::max(clean_size.y, cancel_size.y);

    float right = start.x + width - clean_size.x;
    ImGui::SetCursorScreenPos(ImVec2(right, start.y + (height - clean_size.y) / 2.0f));
    if (look_button(app, "confirm_clean", "Temizle", clean_look, true)) {
        // The selected items leave the list now; those that fail come back with the outcome.
        app.clean_job.reset();
        Gui gui = app.gui;
        app.clean_job = app.items.start_clean(false, [gui] {
            if (gui) gui->request_repaint();
        });
        app.confirm_open = false;
    }
    right -= spacing + cancel_size.x;
    ImGui::SetCursorScreenPos(ImVec2(right, start.y + (height - cancel_size.y) / 2.0f));
    if (look_button(app, "cancel_clean", "Vazgeç", cancel_look, true)) app.confirm_open = false;

    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace

void footer_panel(App& app) {
    const Totals selection = app.items.selected();
    const ImU32 secondary = palette(app.theme().dark).secondary_text;
    add_space(10.0f);
    footer_bar(app, selection, secondary, ImGui::GetContentRegionAvail().x);
    // 10 points below the row: the panel sizes itself to its contents.
    ImGui::SetCursorPosY(ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + 10.0f);
    ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

void confirm_clean_dialog(App& app, size_t selected_count, uint64_t selected_bytes) {
    // The content is exactly this wide, from the dialog's first frame on, when ImGui still sizes it.
    ImGui::Dummy(ImVec2(kDialogWidth, 0.0f));
    label(app.fonts, "🗑  Dosyalar temizlensin mi?", 19.0f, strong_text());
    add_space(4.0f);
    const Totals junk = app.items.selected(Category::Junk);
    wrapped_label(app, std::to_string(selected_count) + " öğe, toplam " + format_size(selected_bytes) + ".", 14.5f,
                  ImGui::GetColorU32(ImGuiCol_Text), kDialogWidth);
    if (junk.count > 0)
        wrapped_label(app,
                      "• " + std::to_string(junk.count) + " gereksiz öğe (" + format_size(junk.bytes) +
                          ") kalıcı olarak silinecek. Önbellekler gerektiğinde yeniden oluşur.",
                      14.5f, rgba(kRed), kDialogWidth);
    if (selected_count > junk.count)
        wrapped_label(app,
                      "• " + std::to_string(selected_count - junk.count) + " dosya (" +
                          format_size(selected_bytes - std::min(selected_bytes, junk.bytes)) +
                          ") çöp kutusuna taşınacak, geri alınabilir.",
                      14.5f, ImGui::GetColorU32(ImGuiCol_Text), kDialogWidth);
    add_space(12.0f);
    confirm_clean_buttons(app, kDialogWidth);
}

}  // namespace kovalith
