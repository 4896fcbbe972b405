// The unlock dialog of a locked application: its password, then open it or let it go.
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "applock/password.h"
#include "panels.h"
#include "ui_basics.h"

namespace kovalith {

namespace {

constexpr float kDialogWidth = 360.0f;
constexpr float kHeadingSize = 19.0f;

}  // namespace

void applock_prompt_dialog(const FontSet& fonts, AppLockForm& form, bool& close) {
    const std::filesystem::path app_path = *form.pending_app;
    const std::string name = app_display_name(app_path);
    std::string& password_input = form.password_input;
    std::string& applock_message = form.applock_message;
    const float left = ImGui::GetCursorPosX();
    ImGui::PushTextWrapPos(left + kDialogWidth);
    label(fonts, "🔒  " + name + " kilitli", kHeadingSize, strong_text());
    label(fonts, "Açmak için Kovalith şifresini girin.", ImGui::GetFontSize());
    ImGui::Dummy(ImVec2(0, 8));

    // The field holds the keyboard focus; a request while another item is held would take its click.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(kDialogWidth);
    {
        const FieldOutline outline;
        ImGui::InputTextWithHint("##app_password", "Şifre", &password_input, ImGuiInputTextFlags_Password);
    }

    if (!applock_message.empty()) label(fonts, applock_message, ImGui::GetFontSize(), rgba(kMessageRed));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 12));

    // From the right edge: "Aç" at the far right, "Vazgeç" to its left.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float open_width = button_width("Aç");
    const float cancel_width = button_width("Vazgeç");
    ImGui::SetCursorPosX(left + kDialogWidth - open_width - spacing - cancel_width);
    const bool cancelled = plain_button("Vazgeç");
    ImGui::SameLine(0.0f, spacing);
    const bool submitted = accent_button("Aç") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);

    if (submitted) {
        if (verify_password(form.applock_config, password_input)) {
            if (form.applock_state) unlock_and_launch(*form.applock_state, app_path);
            close = true;
        } else {
            applock_message = "Yanlış şifre";
        }
        password_input.clear();
    } else if (cancelled) {
        if (form.applock_state) allow_app(*form.applock_state, app_path);
        close = true;
    }
}

}  // namespace kovalith
