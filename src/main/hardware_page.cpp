// The hardware page: the inventory and the disk speed test as a fake terminal with a typing animation.
#include "hardware_page.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <optional>
#include <variant>

#include <glib.h>

#include "emoji.h"
#include "imgui_internals.h"
#include "hardware/brand.h"
#include "panels.h"
#include "theme.h"
#include "util/number_text.h"
#include "util/text.h"
#include "workers.h"

namespace kovalith {

namespace {

using T = TerminalLook;
using L = HardwareLook;

constexpr const char* kPrompt = "root@kovalith:~$ ";
constexpr const char* kDetailBranch = " └─ ";
constexpr size_t kLabelWidth = 12;
constexpr double kLinesPerSecond = 25.0;
constexpr size_t kBarCells = 20;
constexpr auto kTypingRepaint = std::chrono::milliseconds(16);
constexpr auto kBlinkRepaint = std::chrono::milliseconds(500);

ImU32 dim() { return rgba(T::dim_green); }
ImU32 bright() { return rgba(T::bright_green); }

// "{:<12} ": the label padded to twelve characters, then one blank.
std::string label_column(std::string_view label) { return pad_right(label, kLabelWidth) + " "; }

// The colour of a brand text: the table's colour when it knows the brand, else bright green.
ImU32 brand_colour(const std::string& brand) {
    if (std::optional<Brand> hit = detect_brand(brand)) return IM_COL32(hit->rgb[0], hit->rgb[1], hit->rgb[2], 255);
    return bright();
}

void add_component_lines(std::vector<TermLine>& lines, const HwComponent& row) {
    TermLine line{{label_column(kind_label(row.kind)), dim()}};
    if (!row.brand.empty()) line.push_back({"[" + upper_case(row.brand) + "] ", brand_colour(row.brand)});
    line.push_back({row.name, bright()});
    lines.push_back(std::move(line));
    if (!row.detail.empty())
        lines.push_back({{std::string(kLabelWidth, ' ') + kDetailBranch + row.detail, dim()}});
}

void add_speed_lines(std::vector<TermLine>& lines, const SpeedTestView& speed) {
    const std::string label = label_column("DİSK HIZI");
    if (speed.speed_job) {
        lines.push_back({{label, dim()}, {speed_progress_text(speed.speed_job->bytes->load()), bright()}});
    } else if (speed.speed_result) {
        if (const auto* figures = std::get_if<SpeedTestResult>(&*speed.speed_result)) {
            lines.push_back({{label, dim()},
                             {"yazma " + megabytes_per_second(figures->write_bps) + " · okuma " +
                                  megabytes_per_second(figures->read_bps),
                              bright()}});
            lines.push_back(
                {{std::string(kLabelWidth, ' ') + kDetailBranch + "1 GB sıralı yazma/okuma, sistem diski", dim()}});
        } else {
            lines.push_back({{label, dim()}, {"[FAIL] " + std::get<std::string>(*speed.speed_result), rgba(L::failure)}});
        }
    }
}

// Control characters would end a row inside the layout below; they are shown as blanks.
std::string printable(std::string_view text) {
    std::string out = remap(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// Lays out one terminal line as one item: each segment in `font` at `size` in its colour, running on
// where the previous one ended and wrapping onto further rows at the available width. A line without
// segments takes no height.
void segmented_label(const TermLine& line, ImFont* font, float size) {
    if (line.empty()) {
        ImGui::Dummy(ImVec2(0, 0));
        return;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const float scale = size / font->FontSize;
    float x = 0, y = 0, widest = 0;
    for (const TermSegment& segment : line) {
        const std::string text = printable(segment.text);
        const char* s = text.data();
        const char* const end = s + text.size();
        while (s < end) {
            const char* cut = font->CalcWordWrapPositionA(scale, s, end, width - x);
            if (cut == s) {
                if (x > 0) {  // nothing more fits on this row: go on at the start of the next
                    x = 0;
                    y += size;
                    continue;
                }
                cut = s + utf8_char_length(s, end);  // a row narrower than one character
            }
            const ImVec2 at(origin.x + x, origin.y + y);
            draw->AddText(font, size, at, segment.colour, s, cut);
            log_rendered_text(at, s, cut);  // for the toolkit's text capture, as its own widgets do
            x += font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, cut).x;
            widest = std::max(widest, x);
            s = cut;
            if (s < end) {  // wrapped inside the segment: the blanks at the cut are dropped
                while (s < end && *s == ' ') ++s;
                x = 0;
                y += size;
            }
        }
    }
    ImGui::Dummy(ImVec2(widest, y + size));
}

void speed_test_button(SpeedTestView& speed, const Gui& gui, ImFont* font) {
    const char* text = speed.speed_result ? "▶ Hız testini tekrarla" : "▶ Disk hız testi";
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, rgba(T::button_text));
    for (ImGuiCol col : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        ImGui::PushStyleColor(col, rgba(T::bright_green));
    ImGui::BeginDisabled(speed.speed_job.has_value());
    if (ImGui::Button(remap_tinted(text).c_str())) start_speed_test(speed, gui);  // ▶ in the button's text colour
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
}

}  // namespace

std::string upper_case(std::string_view text) {
    std::string valid = lossy_utf8(text);
    // An ASCII "i" is upper-cased here, so that a Turkish locale cannot turn it into "İ".
    for (char& c : valid)
        if (c == 'i') c = 'I';
    gchar* upper = g_utf8_strup(valid.data(), static_cast<gssize>(valid.size()));
    std::string out(upper);
    g_free(upper);
    return out;
}

std::string kind_label(std::string_view kind) {
    std::string dotted;
    for (char c : kind) {
        if (c == 'i')
            dotted += "İ";
        else
            dotted += c;
    }
    return upper_case(dotted);
}

std::string pad_right(std::string_view text, size_t width) {
    std::string out(text);
    const size_t chars = utf8_char_count(text);
    if (chars < width) out.append(width - chars, ' ');
    return out;
}

std::string speed_progress_text(uint64_t progress) {
    const bool writing = progress < kSpeedTestTotal;
    const uint64_t bytes = writing ? progress : progress - kSpeedTestTotal;
    const auto percent = static_cast<uint64_t>((static_cast<unsigned __int128>(bytes) * 100) / kSpeedTestTotal);
    const auto cells = static_cast<size_t>(
        std::min<unsigned __int128>((static_cast<unsigned __int128>(bytes) * kBarCells) / kSpeedTestTotal, kBarCells));
    return "[" + std::string(cells, '#') + std::string(kBarCells - cells, '.') + "] " +
           (writing ? "yazılıyor" : "okunuyor") + " %" + std::to_string(percent);
}

std::string megabytes_per_second(double bytes_per_second) {
    return fixed_decimal(std::round(bytes_per_second / 1e6), 0) + " MB/s";
}

std::vector<TermLine> hardware_lines(const HardwareView& hardware, const SpeedTestView& speed) {
    std::vector<TermLine> lines;
    lines.push_back({{kPrompt, dim()}, {"./hwinfo --brands", bright()}});
    if (!hardware.hardware) {
        lines.push_back({{"[....] donanım taranıyor", dim()}});
    } else if (hardware.hardware->empty()) {
        lines.push_back({{"[FAIL] donanım bilgisi okunamadı", rgba(L::failure)}});
    } else {
        lines.push_back({{"[ OK ] " + std::to_string(hardware.hardware->size()) + " bileşen bulundu", dim()}});
        lines.push_back({});
        for (const HwComponent& row : *hardware.hardware) add_component_lines(lines, row);
    }
    add_speed_lines(lines, speed);
    lines.push_back({{kPrompt, dim()}});
    return lines;
}

size_t revealed_line_count(double now, double opened_at) {
    const double typed = std::floor(std::max(0.0, (now - opened_at) * kLinesPerSecond));
    if (!(typed < 1e9)) return static_cast<size_t>(1e9);  // long since complete (or a clock gone wrong)
    return static_cast<size_t>(typed) + 1;
}

void hardware_page(const HardwareView& hardware, SpeedTestView& speed, const FontSet& fonts, const Gui& gui) {
    std::vector<TermLine> lines = hardware_lines(hardware, speed);

    // The typing animation and the blinking cursor.
    const double now = ImGui::GetTime();
    const size_t revealed = revealed_line_count(now, hardware.hardware_opened_at);
    const size_t shown = std::min(revealed, lines.size());
    const bool cursor_on = static_cast<int64_t>(std::floor(now * 2.0)) % 2 == 0;
    lines[shown - 1].push_back({cursor_on ? "█" : " ", bright()});
    gui->request_repaint_after(revealed < lines.size() ? kTypingRepaint : kBlinkRepaint);

    ImFont* font = fonts.get(FontFamily::Monospace, L::font_size);
    if (font == nullptr) font = ImGui::GetFont();

    // The terminal frame, and inside it a scroll area that takes all the room.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, rgba(T::frame_fill));
    ImGui::PushStyleColor(ImGuiCol_Border, rgba(T::frame_border));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, T::frame_radius);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, T::frame_border_width);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(L::frame_margin, L::frame_margin));
    const bool frame_visible = ImGui::BeginChild("hardware_terminal", ImVec2(0, 0), true,
                                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (frame_visible) {
        ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        const bool lines_visible = ImGui::BeginChild("hardware_lines", ImVec2(0, 0), false);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
        if (lines_visible) {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, L::line_gap));
            for (size_t i = 0; i < shown; ++i) segmented_label(lines[i], font, L::font_size);
            if (revealed >= lines.size()) {
                ImGui::Dummy(ImVec2(0, L::button_gap - L::line_gap));
                speed_test_button(speed, gui, font);
            }
            ImGui::PopStyleVar();
        }
        ImGui::EndChild();
    }
    ImGui::EndChild();
}

}  // namespace kovalith
