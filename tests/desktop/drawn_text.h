// Reads back the texts of the last rendered ImGui frame from its draw lists: each run of glyphs on one
// line of one window, with its place, size and colour, so that tests can check what is shown and click it.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "emoji.h"
#include "util/text.h"

namespace kovalith::test {

struct DrawnText {
    std::string text;     // the glyphs in order, without blanks (blanks draw nothing)
    std::string window;   // the name of the window whose draw list holds it
    ImVec2 min, max;      // the glyphs' bounds on screen
    ImU32 colour = 0;     // the colour of its first glyph that is not a colour emoji
    float size = 0;       // the font size it was drawn at

    ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// The text without blanks, the form DrawnText::text has.
inline std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') out += c;
    return out;
}

// Every run of glyphs of the last rendered frame, in drawing order.
inline std::vector<DrawnText> drawn_texts() {
    struct GlyphRef {
        const ImFontGlyph* glyph;
        const ImFont* font;
    };
    // A glyph is known by the atlas corner its quad samples from.
    std::map<std::pair<float, float>, GlyphRef> glyphs;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible) glyphs.emplace(std::make_pair(g.U0, g.V0), GlyphRef{&g, font});

    std::vector<DrawnText> out;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const ImVector<ImDrawVert>& v = list->VtxBuffer;
        DrawnText* run = nullptr;
        int last_end = -1;
        float last_top = 0;
        for (int i = 0; i + 3 < v.Size;) {
            auto it = glyphs.find({v[i].uv.x, v[i].uv.y});
            if (it == glyphs.end() || v[i + 2].uv.x != it->second.glyph->U1 || v[i + 2].uv.y != it->second.glyph->V1) {
                ++i;
                continue;
            }
            const ImFontGlyph& g = *it->second.glyph;
            const float scale = (g.Y1 - g.Y0) != 0 ? (v[i + 2].pos.y - v[i].pos.y) / (g.Y1 - g.Y0) : 1.0f;
            const float size = it->second.font->FontSize * scale;
            const float top = v[i].pos.y - g.Y0 * scale;
            if (run == nullptr || last_end != i || std::fabs(top - last_top) > 0.5f ||
                std::fabs(size - run->size) > 0.1f) {
                out.push_back(DrawnText{"", list->_OwnerName ? list->_OwnerName : "", v[i].pos, v[i + 2].pos, 0, size});
                run = &out.back();
            }
            unsigned cp = g.Codepoint;
            for (const EmojiGlyph& e : kEmoji)
                if (e.glyph == cp) cp = static_cast<unsigned>(e.emoji);
            append_utf8(run->text, cp);
            run->min = ImVec2(std::min(run->min.x, v[i].pos.x), std::min(run->min.y, v[i].pos.y));
            run->max = ImVec2(std::max(run->max.x, v[i + 2].pos.x), std::max(run->max.y, v[i + 2].pos.y));
            if (run->colour == 0 && !g.Colored) run->colour = v[i].col;
            last_end = i + 4;
            last_top = top;
            i += 4;
        }
    }
    return out;
}

// The first run whose text is `text` (blanks ignored), in a window whose name contains `window`.
inline const DrawnText* find_text(const std::vector<DrawnText>& texts, const std::string& text,
                                  const std::string& window = "") {
    const std::string want = squeeze(text);
    for (const DrawnText& t : texts)
        if (t.text == want && t.window.find(window) != std::string::npos) return &t;
    return nullptr;
}

// All runs of the windows whose names contain `window`, joined, blanks ignored: for wrapped paragraphs.
inline std::string joined_text(const std::vector<DrawnText>& texts, const std::string& window) {
    std::string out;
    for (const DrawnText& t : texts)
        if (t.window.find(window) != std::string::npos) out += t.text;
    return out;
}

}  // namespace kovalith::test
