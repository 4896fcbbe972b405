// Labels, cards, spinners, buttons and text shortening shared by the pages.
#include "page_widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "emoji.h"

namespace kovalith {

namespace {

constexpr const char* kEllipsis = "…";

// The byte offsets at which the characters of `text` start, and its size at the end. A byte that does not
// start a valid sequence counts as a character of its own.
std::vector<size_t> char_starts(std::string_view text) {
    // Each character's length comes from its lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
    // 3, 11110xxx is 4, and any other byte is 1. For example "é" (C3 A9) gives one start followed
    // by a 2-byte step.
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut short by the end of the text counts as a lone byte.
        if (i + len > text.size()) len = 1;
        // Every following byte must have the form 10xxxxxx; otherwise only the lead byte is taken
        // as a character.
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        i += len;
    }
    // The closing entry makes starts[k] the end of the first k characters, so the character count
    // is size() - 1.
    starts.push_back(text.size());
    return starts;
}

// Pairs PushFont with PopFont on every way out of the scope.
struct FontScope {
    explicit FontScope(ImFont* font) { ImGui::PushFont(font); }
    ~FontScope() { ImGui::PopFont(); }
};

// Adds `by` to each of red, green and blue, capped at 1, and keeps alpha: 0.50 with 0.06 gives
// 0.56.
ImU32 brighter(ImU32 colour, float by) {
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    c.x = std::min(1.0f, c.x + by);
    c.y = std::min(1.0f, c.y + by);
    c.z = std::min(1.0f, c.z + by);
    return ImGui::ColorConvertFloat4ToU32(c);
}

}  // namespace

// Falls back to the current font when the font set has none at `size`.
ImFont* font_at(const App& app, float size) {
    ImFont* font = app.fonts.get(FontFamily::Proportional, size);
    return font != nullptr ? font : ImGui::GetFont();
}

float text_width(const App& app, std::string_view text, float size) {
    // The width is measured on the remapped text, since that is what gets drawn.
    const std::string shown = remap(text);
    return font_at(app, size)->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size()).x;
}

void add_space(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height); }

void wrapped_label(const App& app, std::string_view text, float size, ImU32 colour, float width) {
    const std::string shown = remap(text);
    FontScope font(font_at(app, size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // A width of zero or less means the rest of the content region.
    if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
    // The wrap position is window-local, measured from the cursor. It stays positive because ImGui
    // reads 0 as "wrap at the window's edge".
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, width));
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

bool ellipsis_label(const App& app, std::string_view text, float size, ImU32 colour, float width) {
    ImFont* font = font_at(app, size);
    // Cut in its logical order, each piece measured as it is drawn.
    const auto measure = [&](std::string_view s) {
        const std::string shown = remap(s);
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size()).x;
    };
    // Each candidate is remapped before it is measured, so the cut matches the drawn width.
    const std::string shown = cut_end(text, std::max(0.0f, width), measure);
    label(app.fonts, shown, size, colour);
    // True when the text was shortened, so the caller can offer the whole text, for example in
    // whole_text_tooltip.
    return shown != text;
}

void whole_text_tooltip(const App& app, std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    const std::string shown = remap(text);
    ImGui::BeginTooltip();
    ImGui::PushFont(font_at(app, 14.5f));
    // The tooltip wraps at 40 times its font size.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 40.0f);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    ImGui::EndTooltip();
}

void centered_label(const App& app, std::string_view text, float size, ImU32 colour, float width) {
    const std::string shown = remap(text);
    ImFont* font = font_at(app, size);
    FontScope scope(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    const float x0 = ImGui::GetCursorPosX();
    const float scale = size / font->FontSize;
    const char* s = shown.data();
    const char* end = shown.data() + shown.size();
    // An empty text still takes one line of height.
    if (s == end) ImGui::NewLine();
    while (s < end) {
        // Each line is the longest word-wrapped run that fits `width`, and is then cut earlier at
        // a '\n'.
        const char* line_end = font->CalcWordWrapPositionA(scale, s, end, std::max(1.0f, width));
        if (line_end == s) line_end = s + 1;  // at least one byte per line
        const char* nl = std::find(s, line_end, '\n');
        if (nl != line_end) line_end = nl;
        const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, line_end).x;
        // Centres the line: with width 200 and a 120-wide line it starts 40 to the right of x0. A
        // line wider than `width` starts at x0.
        ImGui::SetCursorPosX(x0 + std::max(0.0f, (width - w) / 2.0f));
        ImGui::TextUnformatted(s, line_end);
        s = line_end;
        while (s < end && (*s == ' ' || *s == '\n')) ++s;
    }
    // Restores the cursor's X, which the centring of each line moved.
    ImGui::SetCursorPosX(x0);
    ImGui::PopStyleColor();
}

void check_mark(float size, ImU32 colour) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    // The mark is laid out on a 12-unit grid scaled to `size`, with its stroke 1.6 units thick.
    const float u = size / 12.0f;
    const ImVec2 c(pos.x + size / 2.0f, pos.y + size / 2.0f);
    const ImVec2 mark[3] = {ImVec2(c.x - 4.5f * u, c.y + 0.2f * u), ImVec2(c.x - 1.5f * u, c.y + 3.2f * u),
                            ImVec2(c.x + 4.5f * u, c.y - 3.6f * u)};
    ImGui::GetWindowDrawList()->AddPolyline(mark, 3, colour, ImDrawFlags_None, 1.6f * u);
}

void spinner(float size, ImU32 colour) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    // The stroke is at least 1.5 thick, and the radius keeps it inside the square: size 16 gives
    // thickness 2 and radius 7.
    const float thickness = std::max(1.5f, size / 8.0f);
    const float radius = size / 2.0f - thickness / 2.0f;
    const ImVec2 centre(pos.x + size / 2.0f, pos.y + size / 2.0f);
    // The arc spans three quarters of a turn and rotates at 6 radians per second of GetTime.
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, radius, start, start + 3.14159265f * 1.5f, 32);
    dl->PathStroke(colour, 0, thickness);
}

float begin_card(Card& card, float width, const Palette& colours) {
    card.min = ImGui::GetCursorScreenPos();
    card.width = width;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The content goes to channel 1, so the fill and border that end_card draws later in channel 0
    // end up beneath it. Each begin_card needs a matching end_card before the splitter is used
    // again.
    card.splitter.Split(dl, 2);
    card.splitter.SetCurrentChannel(dl, 1);
    ImGui::SetCursorScreenPos(ImVec2(card.min.x + colours.card_margin, card.min.y + colours.card_margin));
    ImGui::BeginGroup();
    // The inner width is the width less a margin on each side: 300 with a margin of 12 gives 276.
    return std::max(0.0f, width - 2.0f * colours.card_margin);
}

void end_card(Card& card, const Palette& colours) {
    ImGui::EndGroup();
    // The card's bottom is the content group's bottom plus one margin.
    const float bottom = ImGui::GetItemRectMax().y + colours.card_margin;
    const ImVec2 max(card.min.x + card.width, bottom);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    card.splitter.SetCurrentChannel(dl, 0);
    dl->AddRectFilled(card.min, max, colours.card_fill, colours.card_radius);
    dl->AddRect(card.min, max, colours.card_border, colours.card_radius, 0, 1.0f);
    card.splitter.Merge(dl);
    // A Dummy covering the whole card from its top-left corner replaces the content as the layout
    // item, so the cursor moves past the full card.
    ImGui::SetCursorScreenPos(card.min);
    ImGui::Dummy(ImVec2(card.width, bottom - card.min.y));
}

ImVec2 button_size(const App& app, std::string_view text, const ButtonLook& look) {
    const std::string shown = remap(text);
    ImFont* font = font_at(app, look.text_size);
    const ImVec2 t =
        font->CalcTextSizeA(look.text_size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size());
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    // Each side is the text plus frame padding on both sides, but never less than look.min_size.
    return ImVec2(std::max(look.min_size.x, t.x + 2 * pad.x), std::max(look.min_size.y, t.y + 2 * pad.y));
}

bool look_button(const App& app, const char* id, std::string_view text, const ButtonLook& look, bool enabled) {
    const ImVec2 size = button_size(app, text, look);
    // "###" ties the button's ID to `id` alone, so changing the label keeps the button's identity.
    const std::string shown = remap(text) + "###" + id;
    // Counts the colours pushed so the pop matches. A zero fill or text keeps the style's colour.
    int colours = 0;
    if (look.fill != 0) {
        ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, brighter(look.fill, 0.06f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, brighter(look.fill, 0.12f));
        colours += 3;
    }
    if (look.text != 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, look.text);
        ++colours;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, look.rounding);
    FontScope font(font_at(app, look.text_size));
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(shown.c_str(), size);
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(colours);
    return clicked && enabled;
}

std::string cut_end(std::string_view text, float max_width, const std::function<float(std::string_view)>& width_of) {
    // An empty text, or one that already fits, is returned whole without an ellipsis.
    if (text.empty() || width_of(text) <= max_width) return std::string(text);
    const std::vector<size_t> starts = char_starts(text);
    const auto candidate = [&](size_t chars) { return std::string(text.substr(0, starts[chars])) + kEllipsis; };
    // The longest prefix that fits with the ellipsis: widths grow with the prefix, so search by halves.
    size_t lo = 0, hi = starts.size() - 2;  // chars kept: lo always fits (or is 0), hi+1 does not
    while (lo < hi) {
        // Rounding mid up means lo = mid always moves the search forward, so the loop ends. For 10
        // characters it tries 5 first, then 7 or 2.
        const size_t mid = (lo + hi + 1) / 2;
        if (width_of(candidate(mid)) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return candidate(lo);
}

std::string cut_front(std::string_view text, float max_width,
                      const std::function<float(std::string_view)>& width_of) {
    // Keeps the end of the text behind a leading ellipsis and returns the whole text when it
    // already fits.
    const std::vector<size_t> starts = char_starts(text);
    const size_t count = starts.size() - 1;
    size_t keep = count;
    std::string shown(text);
    float width = width_of(shown);
    while (keep >= 2 && width > max_width) {
        // Estimates the characters that fit from the width ratio, less one for the ellipsis. For
        // 40 characters at width 400 against 200: floor(40·200/400) − 1 = 19. This repeats with
        // the new width until it fits or one character is left.
        const auto share = static_cast<long long>(std::floor(static_cast<double>(keep) * max_width / width)) - 1;
        keep = static_cast<size_t>(std::max<long long>(1, share));
        shown = std::string(kEllipsis) + std::string(text.substr(starts[count - keep]));
        width = width_of(shown);
    }
    return shown;
}

}  // namespace kovalith
