// The app-lock page: setting the password, unlocking the settings and keeping the list of locked
// applications.
#include <algorithm>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "applock/password.h"
#include "file_picker.h"
#include "panels.h"
#include "platform/path_text.h"
#include "ui_basics.h"
#include "util/text.h"

namespace kovalith {

namespace {

constexpr float kTitleSize = 20.0f;
constexpr float kRowNameSize = 15.0f;
constexpr float kFieldWidth = 280.0f;
// The limit is compared with utf8_char_count, so it counts characters, not bytes: "çğüş" is 8
// bytes in UTF-8 but 4 characters, and it passes.
constexpr size_t kMinPasswordChars = 4;
constexpr const char* kApplicationsFolder = "/Applications";

// The false argument turns off key repeat, so holding Enter counts as a single press in the frame
// the key goes down.
bool enter_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false); }

// A password field on `text`, masked, with `hint` shown while it is empty.
void password_field(const char* id, const char* hint, std::string& text, float width) {
    ImGui::SetNextItemWidth(width);
    const FieldOutline outline;
    ImGui::InputTextWithHint(id, hint, &text, ImGuiInputTextFlags_Password);
}

// A card around what `body` draws: the whole available width, the card fill and border, radius 12 and an
// inner margin of 14. `body` gets the right edge of the card's content in screen coordinates.
template <typename Body>
void card(const Palette& colours, Body&& body) {
    // The body is drawn into channel 1 first, so its height is known. The fill and border then go
    // into channel 0, and ChannelsMerge puts them beneath the body; drawn on one channel, the fill
    // would cover the content.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The width is at least twice the margin, so content_right never falls left of where the body
    // starts. With 0 width available and a margin of 14, the width becomes 28 and content_right
    // equals the content's left edge.
    const float width = std::max(2 * colours.card_margin, ImGui::GetContentRegionAvail().x);
    const float content_right = min.x + width - colours.card_margin;
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + colours.card_margin, min.y + colours.card_margin));
    ImGui::BeginGroup();
    // PushTextWrapPos takes a window-local x, so the screen-space right edge is shifted by the
    // window position.
    ImGui::PushTextWrapPos(content_right - ImGui::GetWindowPos().x);
    body(content_right);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // EndGroup makes the group the last item, so its rect gives the body's bottom edge, to which
    // the lower margin is added.
    const ImVec2 max(min.x + width, ImGui::GetItemRectMax().y + colours.card_margin);
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(min, max, colours.card_fill, colours.card_radius);
    dl->AddRect(min, max, colours.card_border, colours.card_radius, 0, 1.0f);
    dl->ChannelsMerge();
    // The cursor goes back to the card's top left, and the Dummy reserves the whole card, margins
    // included, so the layout continues below it.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, max.y - min.y));
}

// Moves the cursor of the current line so that items `width` wide end at `right` (screen coordinates).
void align_right(float right, float width) {
    // Only x changes. y stays the cursor's current y, so after SameLine the items remain on the
    // same line.
    ImGui::SetCursorScreenPos(ImVec2(right - width, ImGui::GetCursorScreenPos().y));
}

}  // namespace

std::string app_display_name(const std::filesystem::path& path) {
    // A path whose filename is empty gives an empty name instead of a stem.
    // "/Applications/Notes.app" gives "Notes".
    const std::filesystem::path stem = path.filename().empty() ? std::filesystem::path() : path.stem();
    return lossy_utf8(stem.native());
}

// Returns true only when the list grew. An unlockable path sets the message. A path already
// listed, compared with ==, returns false and leaves the message as it was.
bool add_locked_app(AppLockConfig& config, std::string& applock_message, const std::filesystem::path& path) {
    if (!is_lockable_app(path)) {
        applock_message = path_display(path) + " kilitlenemez (sistem uygulaması veya Kovalith)";
        return false;
    }
    const bool listed = std::any_of(config.locked_apps.begin(), config.locked_apps.end(),
                                    [&](const std::filesystem::path& p) { return p == path; });
    if (listed) return false;
    config.locked_apps.push_back(path);
    return true;
}

void password_setup_form(const FontSet& fonts, AppLockForm& form, ImU32 secondary_text, float small) {
    AppLockConfig& config = form.applock_config;
    std::string& password_input = form.password_input;
    std::string& repeat_password = form.repeat_password;
    std::string& applock_message = form.applock_message;
    label(fonts, "Önce bir şifre belirleyin", ImGui::GetFontSize(), strong_text());
    password_field("##new_password", "Yeni şifre (en az 4 karakter)", password_input, kFieldWidth);
    password_field("##repeat_password", "Şifre tekrar", repeat_password, kFieldWidth);
    if (accent_button("Şifreyi kaydet")) {
        // Length is checked before equality, so a short pair gets the length message even when the
        // two entries differ.
        if (utf8_char_count(password_input) < kMinPasswordChars) {
            applock_message = "Şifre en az 4 karakter olmalı";
        } else if (password_input != repeat_password) {
            applock_message = "Şifreler aynı değil";
        } else {
            // The new password holds in memory even when it cannot be saved.
            set_password(config, password_input);
            const auto error = save_applock(config);
            // On success the message becomes empty, which clears any earlier error.
            applock_message = error ? "Kaydedilemedi: " + error->text() : "";
            // The settings open right after the password is set, so the page goes straight to the
            // list. This happens even if saving failed.
            form.settings_unlocked = true;
            // The inputs are cleared only here. After a failed check they stay, so the entries can
            // be corrected.
            password_input.clear();
            repeat_password.clear();
        }
    }
    label(fonts, "Şifreyi unutursanız kilitler kaldırılamaz; bir yere not edin.", small, secondary_text);
}

void settings_unlock_form(const FontSet& fonts, AppLockForm& form) {
    std::string& password_input = form.password_input;
    label(fonts, "Ayarları açmak için şifre gerekli", ImGui::GetFontSize(), strong_text());
    password_field("##unlock_password", "Şifre", password_input, kFieldWidth);
    // Enter counts only in the frame this field is deactivated, so an Enter pressed while another
    // widget is active does not submit.
    const bool entered = ImGui::IsItemDeactivated() && enter_pressed();
    if (plain_button("Kilidi aç") || entered) {
        const bool ok = verify_password(form.applock_config, password_input);
        // A wrong password also sets settings_unlocked to false, and the input is cleared whatever
        // the result.
        form.settings_unlocked = ok;
        form.applock_message = ok ? "" : "Yanlış şifre";
        password_input.clear();
    }
}

void locked_apps_header(const FontSet& fonts, const AppLockConfig& config, bool& settings_unlocked, float right,
                        const std::weak_ptr<std::optional<std::filesystem::path>>& picked_app) {
    ImGui::AlignTextToFramePadding();
    label(fonts, "Kilitli uygulamalar (" + std::to_string(config.locked_apps.size()) + ")", ImGui::GetFontSize(),
          strong_text());
    // From the right edge: the lock button at the far right, the add button to its left.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float lock_width = button_width("🔒 Ayarları kilitle");
    const float add_width = button_width("+ Uygulama ekle…");
    ImGui::SameLine();
    // Moves the cursor so that both buttons, with one spacing between them, end exactly at
    // `right`.
    align_right(right, add_width + spacing + lock_width);
    if (accent_button("+ Uygulama ekle…")) {
        // The picker answers between later frames; the list takes the chosen file from `picked_app`.
        open_file_picker(
            PickerKind::File, std::filesystem::path(kApplicationsFolder),
            [picked_app](std::filesystem::path chosen) {
                // lock() fails once the shared optional no longer exists, and then the chosen file
                // is dropped.
                if (auto inbox = picked_app.lock()) *inbox = std::move(chosen);
            },
            PickerFilter{"Uygulama", "app"});
    }
    ImGui::SameLine(0.0f, spacing);
    // Only the flag changes. On the next frame applock_page shows the unlock form instead of the
    // list.
    if (plain_button("🔒 Ayarları kilitle")) settings_unlocked = false;
}

void locked_app_row(const FontSet& fonts, const std::filesystem::path& path, ImU32 secondary_text, float small,
                    std::optional<size_t>& remove_at, size_t position, float right) {
    // Each row's "Kilidi kaldır" button has the same label, so the row position is pushed as the
    // ID to keep the buttons apart.
    ImGui::PushID(static_cast<int>(position));
    ImGui::AlignTextToFramePadding();
    label(fonts, "🔒  " + app_display_name(path), kRowNameSize);
    ImGui::SameLine();
    label(fonts, path_display(path), small, secondary_text);
    ImGui::SameLine();
    const float width = button_width("Kilidi kaldır");
    align_right(right, width);
    // The index is only recorded here. Erasing during the drawing loop would shift the rows still
    // to be drawn.
    if (plain_button("Kilidi kaldır")) remove_at = position;
    ImGui::PopID();
}

void locked_apps_list(AppLockForm& form, const FontSet& fonts, bool& changed, ImU32 secondary_text, float small,
                      float right) {
    AppLockConfig& config = form.applock_config;
    // A file the picker chose since the last frame.
    if (form.picked_app && *form.picked_app) {
        const std::filesystem::path chosen = std::move(**form.picked_app);
        form.picked_app->reset();
        // add_locked_app comes first in the ||, so it always runs, even when `changed` is already
        // true.
        changed = add_locked_app(config, form.applock_message, chosen) || changed;
    }
    locked_apps_header(fonts, config, form.settings_unlocked, right, form.picked_app);
    ImGui::Dummy(ImVec2(0, 6));
    if (config.locked_apps.empty()) {
        label(fonts, "Henüz kilitli uygulama yok.", ImGui::GetFontSize(), secondary_text);
        // The header is still drawn with an empty list, so apps can be added from here.
        return;
    }
    std::optional<size_t> remove_at;
    for (size_t i = 0; i < config.locked_apps.size(); ++i)
        locked_app_row(fonts, config.locked_apps[i], secondary_text, small, remove_at, i, right);
    // At most one row goes per frame.
    if (remove_at && *remove_at < config.locked_apps.size()) {
        config.locked_apps.erase(config.locked_apps.begin() + static_cast<std::ptrdiff_t>(*remove_at));
        changed = true;
    }
}

void applock_page(AppLockForm& form, const FontSet& fonts, const Theme& theme) {
    const Palette colours = palette(theme.dark);
    const ImU32 secondary = colours.secondary_text;
    const float small = theme.text(TextRole::Small).size;

    label(fonts, "🔒  Uygulama kilidi", kTitleSize, strong_text());
    ImGui::PushTextWrapPos(0.0f);
    label(fonts,
          "Kilitli bir uygulama açılınca Kovalith onu durdurur ve şifre sorar. Doğru şifreyle uygulama açılır, "
          "kapatılınca yeniden kilitlenir.",
          ImGui::GetFontSize(), secondary);
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 14));

    // The card's content follows the state: set-up, locked or unlocked.
    const bool setup = form.applock_config.password_hash.empty();
    const bool unlocked = !setup && form.settings_unlocked;
    bool changed = false;
    // The lambda captures by reference, so `changed` set inside locked_apps_list is visible after
    // the card is drawn.
    card(colours, [&](float right) {
        if (setup)
            password_setup_form(fonts, form, secondary, small);
        else if (!unlocked)
            settings_unlock_form(fonts, form);
        else
            locked_apps_list(form, fonts, changed, secondary, small, right);
    });

    // Only locked_apps_list sets `changed`, and it runs only when unlocked, so saving happens only
    // in this state.
    if (unlocked) {
        // Every change of the list is saved at once and handed to the service.
        if (changed) {
            const auto error = save_applock(form.applock_config);
            form.applock_message = error ? "Kaydedilemedi: " + error->text() : "";
            // The service gets the in-memory list even when saving failed.
            if (form.applock_state) set_locked_apps(*form.applock_state, form.applock_config.locked_apps);
        }
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::PushTextWrapPos(0.0f);
        label(fonts,
              "Kovalith açık olduğu sürece çalışır: pencereyi kapatmak sorun değil, ama Cmd+Q ile çıkılırsa kilit "
              "kalkar. Zaten açık olan bir uygulama, kapatılana kadar kilitlenmez.",
              small, secondary);
        ImGui::PopTextWrapPos();
    }

    // While the unlock dialog is open it shows the message itself.
    if (!form.applock_message.empty() && !form.pending_app) {
        ImGui::PushTextWrapPos(0.0f);
        label(fonts, form.applock_message, ImGui::GetFontSize(), rgba(kMessageRed));
        ImGui::PopTextWrapPos();
    }
}

}  // namespace kovalith
