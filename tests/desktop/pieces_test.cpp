// Tests of the desktop program's pieces: repaint schedule, icon, emoji mapping and glyphs, styles and the
// folder check.
#include <atomic>
#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <thread>

#include <gtest/gtest.h>

#include "desktop.h"
#include "desktop_fixture.h"
#include "emoji.h"
#include "fonts.h"
#include "glyphs_in_use.h"
#include "util/text.h"
#include "gui_context.h"
#include "icon.h"
#include "theme.h"
#include "workers.h"

namespace kovalith {
namespace {

using namespace std::chrono_literals;
using Clock = RepaintSchedule::Clock;

TEST(RepaintSchedule, SleepsUntilTheEarliestDeadlineAndWakesOnlyForOtherThreads) {
    std::atomic<int> wakes{0};
    RepaintSchedule schedule([&] { ++wakes; });
    EXPECT_FALSE(schedule.sleep_time(Clock::now())) << "nothing asked: sleep until input";

    schedule.frame_started(Clock::now());  // this thread is now the loop's
    schedule.request_repaint_after(500ms);
    schedule.request_repaint_after(100ms);
    schedule.request_repaint_after(300ms);
    auto wait = schedule.sleep_time(Clock::now());
    ASSERT_TRUE(wait);
    EXPECT_LE(*wait, Clock::duration(100ms)) << "the earliest deadline holds";
    EXPECT_GT(*wait, Clock::duration(50ms));
    EXPECT_EQ(wakes, 0) << "the loop's own requests need no wake-up";

    // A frame after the deadline serves it; the later ones were folded into it.
    schedule.frame_started(Clock::now() + 150ms);
    EXPECT_FALSE(schedule.sleep_time(Clock::now() + 150ms));

    // From a worker: an immediate request wakes the loop and makes the next frame due at once.
    std::thread([&] { schedule.request_repaint(); }).join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(schedule.sleep_time(Clock::now()), Clock::duration::zero());
    schedule.frame_started(Clock::now());
    EXPECT_FALSE(schedule.sleep_time(Clock::now()));

    // A worker's delayed request wakes the loop only when it brings the deadline forward.
    std::thread([&] { schedule.request_repaint_after(200ms); }).join();
    std::thread([&] { schedule.request_repaint_after(400ms); }).join();
    EXPECT_EQ(wakes, 2);

    // Once closed, nothing wakes the window any more; requests are still recorded.
    schedule.close();
    std::thread([&] { schedule.request_repaint(); }).join();
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(schedule.sleep_time(Clock::now()), Clock::duration::zero());
}

// A frame that drew a worker's message, or a click that a single batch of events pressed and released,
// is followed by one more frame, so that what ImGui lays out one frame late shows before the loop sleeps.
TEST(RepaintSchedule, FramesThatDrawSomethingNewAreFollowedByOneMore) {
    RepaintSchedule schedule([] {});
    EXPECT_FALSE(schedule.frame_started(Clock::now())) << "nothing asked";
    std::thread([&] { schedule.request_repaint(); }).join();
    EXPECT_TRUE(schedule.frame_started(Clock::now())) << "a worker's message is drawn by this frame";
    EXPECT_FALSE(schedule.frame_started(Clock::now())) << "served once";
    schedule.request_repaint_after(0ms);
    EXPECT_FALSE(schedule.frame_started(Clock::now() + 1ms)) << "a delayed request needs no follow-up";

    test::HeadlessImGui imgui;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(10, 10);
    const auto frame = [&](bool down) {
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::Render();
        return needs_settle_frame(false, io);
    };
    EXPECT_FALSE(frame(false));
    EXPECT_TRUE(frame(true)) << "pressed: the release may have come in the same batch, seen next frame";
    EXPECT_FALSE(frame(true)) << "held";
    EXPECT_TRUE(frame(false)) << "released: the click changes the state in this frame";
    EXPECT_FALSE(frame(false));
    EXPECT_TRUE(needs_settle_frame(true, io));
}

TEST(Icon, BuiltInIconDecodesTo256By256Rgba) {
    auto icon = decode_png(icon_png());
    ASSERT_TRUE(icon) << "bundled icon is a valid PNG";
    EXPECT_EQ(icon->width, 256);
    EXPECT_EQ(icon->height, 256);
    EXPECT_EQ(icon->pixels.size(), 256u * 256u * 4u);
    EXPECT_EQ(icon->pixels[3], 0) << "the corner lies outside the rounded tile";
    EXPECT_EQ(icon->pixels[(128 * 256 + 128) * 4 + 3], 255);
}

TEST(Icon, BytesThatAreNotAPngDecodeToNothing) {
    const std::vector<uint8_t> png(icon_png().begin(), icon_png().end());
    EXPECT_FALSE(decode_png({}));
    EXPECT_FALSE(decode_png(std::vector<uint8_t>(png.begin(), png.begin() + 100)));
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(decode_png(gif)) << "only PNG is accepted";
}

TEST(Emoji, RemapMovesEmojiAboveTheBmpToPrivateUseDropsTheVariationSelectorAndOrdersEachLine) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"🔍  Tara", "\uE004  Tara"},
        {"🗑  Dosyalar temizlensin mi?", "\uE007  Dosyalar temizlensin mi?"},
        {"🖥\uFE0F Donanım", "\uE006 Donanım"},
        {"✔ 2 öğe temizlendi", "✔ 2 öğe temizlendi"},  // ✔ keeps its own code point
        {"▶ Haritala ☑ ⬇ ✨", "▶ Haritala ☑ ⬇ ✨"},
        {"😀 İğüşöç", "\uE100 İğüşöç"},  // an emoji of a name: the first private-use glyph for names
        {"a😀b", "a\uE100b"},             // the same emoji, the same glyph
        {"bad \xF0\x9F\x94", "bad \uFFFD"},  // a cut sequence is drawn as the replacement character
        {"a\u200Db\u200E", "ab"},               // joiners and direction marks draw nothing
        {"abc אבג", "abc גבא"},                  // a Latin first letter: left to right, the Hebrew reversed
        {"אבג.txt", "txt.גבא"},                  // a Hebrew first letter: right to left
        {"אב\nגד", "בא\nדג"},                   // each line on its own
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(remap(c.in), c.out) << c.in;
    for (const EmojiGlyph& e : kEmoji) {
        if (e.emoji > 0xFFFF)
            EXPECT_GE(e.glyph, 0xE000);
        else
            EXPECT_EQ(char32_t(e.glyph), e.emoji);
    }
}

TEST(Emoji, ShrinkAveragesInPremultipliedFormAndReturnsStraightColours) {
    // 4x4 premultiplied BGRA: left half opaque red, right half transparent; top-right pixel half-
    // transparent green (premultiplied 0,128,0,128).
    std::vector<uint8_t> src(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = &src[(y * 4 + x) * 4];
            p[2] = 255;
            p[3] = 255;
        }
    uint8_t* g = &src[(0 * 4 + 3) * 4];
    g[1] = 128;
    g[3] = 128;
    EmojiImage half = shrink_emoji(src.data(), 4, 4, 16, 2, 2);
    ASSERT_EQ(half.rgba.size(), 16u);
    EXPECT_EQ((std::vector<uint8_t>(half.rgba.begin(), half.rgba.begin() + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Top right: one of four pixels half-transparent green → alpha 32, colour pure green, not darkened.
    EXPECT_EQ((std::vector<uint8_t>(half.rgba.begin() + 4, half.rgba.begin() + 8)), (std::vector<uint8_t>{0, 255, 0, 32}));
    EXPECT_EQ(half.rgba[15], 0) << "bottom right stays transparent";

    // Shrinking 3 pixels to 2 splits the middle pixel's area between both: the right one covers half an
    // opaque pixel and a transparent one, alpha 255 * 0.5 / 1.5.
    std::vector<uint8_t> row = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    EmojiImage two = shrink_emoji(row.data(), 3, 1, 12, 2, 1);
    EXPECT_EQ(two.rgba[3], 255);
    EXPECT_EQ(two.rgba[7], 85);
    EXPECT_EQ(two.rgba[4], 255) << "straight red, whatever the coverage";
}

TEST(Fonts, EveryEmojiIsAColouredGlyphOfEveryFont) {
    test::HeadlessImGui imgui(true);
    const FontSet& fonts = imgui.fonts;
    ASSERT_EQ(fonts.proportional.size(), kProportionalSizes.size()) << "DejaVu Sans is installed here";
    ASSERT_EQ(fonts.monospace.size(), kMonospaceSizes.size());
    // The interface's emoji, and those of names that texts drawn before in this process brought.
    const size_t emoji = kEmoji.size() + glyphs_in_use().emoji.size();
    EXPECT_EQ(fonts.emoji_glyphs, int((kProportionalSizes.size() + kMonospaceSizes.size()) * emoji));
    for (const auto* list : {&fonts.proportional, &fonts.monospace})
        for (const BakedFont& f : *list) {
            for (const EmojiGlyph& e : kEmoji) {
                const ImFontGlyph* glyph = f.font->FindGlyphNoFallback(e.glyph);
                ASSERT_NE(glyph, nullptr) << "size " << f.size << " emoji " << int(e.glyph);
                EXPECT_TRUE(glyph->Colored);
                EXPECT_NEAR(glyph->Y1 - glyph->Y0, f.size, 1.0f);
            }
            for (ImWchar c : {ImWchar(0x130), ImWchar(0x131), ImWchar(0x15F), ImWchar(0x11F), ImWchar(0x2026)}) {
                const ImFontGlyph* glyph = f.font->FindGlyphNoFallback(c);
                ASSERT_NE(glyph, nullptr) << "Turkish letters and punctuation at size " << f.size;
                EXPECT_FALSE(glyph->Colored);
            }
        }
    // The atlas holds the emoji's colours: the clipboard glyph at body size has non-white pixels.
    const ImFont* body = fonts.get(FontFamily::Proportional, 14.5f);
    EXPECT_FLOAT_EQ(body->FontSize, 14.5f);
    EXPECT_EQ(fonts.get(FontFamily::Proportional, 19.2f)->FontSize, 19.0f);
    EXPECT_EQ(fonts.get(FontFamily::Monospace, 13.5f)->FontSize, 13.5f);
    const ImFontGlyph* clipboard = body->FindGlyphNoFallback(0xE002);
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    int coloured = 0;
    for (int y = int(clipboard->V0 * height); y < int(clipboard->V1 * height); ++y)
        for (int x = int(clipboard->U0 * width); x < int(clipboard->U1 * width); ++x) {
            const unsigned char* p = pixels + (size_t(y) * width + x) * 4;
            if (p[3] > 0 && !(p[0] == 255 && p[1] == 255 && p[2] == 255)) ++coloured;
        }
    EXPECT_GT(coloured, 20);
}

// The monochrome twins take the text colour: plain glyphs of white pixels with their shape in the alpha,
// in every font, from a symbol font or, for ✨ that none has, from the colour glyph's silhouette.
TEST(Fonts, EveryEmojiHasAMonochromeTwinInEveryFont) {
    test::HeadlessImGui imgui(true);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (const auto* list : {&imgui.fonts.proportional, &imgui.fonts.monospace})
        for (const BakedFont& f : *list)
            for (const EmojiGlyph& e : kEmoji) {
                const ImFontGlyph* twin = f.font->FindGlyphNoFallback(tinted_glyph(e));
                ASSERT_NE(twin, nullptr) << "size " << f.size << " emoji " << uint32_t(e.emoji);
                EXPECT_FALSE(twin->Colored);
                EXPECT_GT(twin->Y1 - twin->Y0, f.size * 0.4f) << uint32_t(e.emoji);
                EXPECT_LE(twin->Y1, f.size * 1.3f) << "within the line, " << uint32_t(e.emoji);
                int shape = 0, tinted = 0;
                // Rounded, not cut: a coordinate a hair below a pixel edge would reach into the glyph beside.
                for (long y = std::lround(twin->V0 * height); y < std::lround(twin->V1 * height); ++y)
                    for (long x = std::lround(twin->U0 * width); x < std::lround(twin->U1 * width); ++x) {
                        const unsigned char* p = pixels + (size_t(y) * width + x) * 4;
                        if (p[3] == 0) continue;
                        ++shape;
                        if (p[0] != 255 || p[1] != 255 || p[2] != 255) ++tinted;
                    }
                EXPECT_GT(shape, 4) << uint32_t(e.emoji) << " at " << f.size;
                EXPECT_EQ(tinted, 0) << "white, to take the text colour";
            }
}

// The pixels a glyph samples from the atlas texture.
std::vector<uint32_t> glyph_pixels(const ImFontAtlas& atlas, const ImFontGlyph* g) {
    std::vector<uint32_t> out;
    const int x0 = int(std::lround(g->U0 * atlas.TexWidth)), x1 = int(std::lround(g->U1 * atlas.TexWidth));
    const int y0 = int(std::lround(g->V0 * atlas.TexHeight)), y1 = int(std::lround(g->V1 * atlas.TexHeight));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(atlas.TexPixelsRGBA32[size_t(y) * atlas.TexWidth + x]);
    return out;
}

// Many new characters at once: what does not fit while a frame is drawn waits for the start of the next
// frame, which grows the texture; every glyph, old or new, then samples its own pixels.
TEST(Fonts, NewGlyphsThatOutgrowTheTextureWaitForTheNextFrameAndLeaveTheOthersIntact) {
    test::HeadlessImGui imgui(true);
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const ImFont* body = imgui.fonts.get(FontFamily::Proportional, 14.5f);
    const std::vector<uint32_t> letter = glyph_pixels(atlas, body->FindGlyphNoFallback('A'));
    const std::vector<uint32_t> emoji = glyph_pixels(atlas, body->FindGlyphNoFallback(0xE002));
    const int height = atlas.TexHeight;
    take_texture_change();

    std::string many;  // 600 ideographs at every size: more than the free rows hold
    for (char32_t c = 0x4E00; c < 0x4E00 + 600; ++c) append_utf8(many, c);
    ImGui::NewFrame();
    remap(many);
    EXPECT_TRUE(glyphs_waiting());
    EXPECT_EQ(atlas.TexHeight, height) << "no growth while the frame is drawn";
    ImGui::Render();
    ImGui::NewFrame();
    ImGui::Render();
    EXPECT_FALSE(glyphs_waiting());
    EXPECT_GT(atlas.TexHeight, height);
    EXPECT_TRUE(take_texture_change().remade) << "the renderer makes its texture again";

    EXPECT_EQ(glyph_pixels(atlas, body->FindGlyphNoFallback('A')), letter);
    EXPECT_EQ(glyph_pixels(atlas, body->FindGlyphNoFallback(0xE002)), emoji);
    for (const BakedFont& f : imgui.fonts.proportional) {
        const ImFontGlyph* last = f.font->FindGlyphNoFallback(ImWchar(0x4E00 + 599));
        ASSERT_NE(last, nullptr) << f.size;
        const std::vector<uint32_t> pixels = glyph_pixels(atlas, last);
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> IM_COL32_A_SHIFT) > 128; }))
            << "the ideograph is drawn at " << f.size;
        EXPECT_NEAR(last->X1 - last->X0, f.size * 0.86, f.size * 0.3) << "an ideograph about as wide as the em";
    }
}

// Letters of a fallback font are sized to the interface font's capitals: a Thai letter stands as high above
// the baseline as the "H" beside it, and a Hangul syllable is no smaller than the Latin capitals.
TEST(Fonts, LettersOfOtherScriptsStandAsHighAsLatinCapitals) {
    test::HeadlessImGui imgui(true);
    remap("ก 한");
    for (const BakedFont& f : imgui.fonts.proportional) {
        const ImFontGlyph* latin = f.font->FindGlyphNoFallback('H');
        const ImFontGlyph* thai = f.font->FindGlyphNoFallback(0x0E01);
        const ImFontGlyph* hangul = f.font->FindGlyphNoFallback(0xD55C);
        ASSERT_NE(latin, nullptr);
        ASSERT_NE(thai, nullptr) << "a Thai font is installed";
        ASSERT_NE(hangul, nullptr) << "a Hangul font is installed";
        const float baseline = std::round(f.font->Ascent);
        EXPECT_NEAR(baseline - thai->Y0, baseline - latin->Y0, std::max(1.0f, f.size * 0.05f)) << f.size;
        EXPECT_GE(hangul->Y1 - hangul->Y0, latin->Y1 - latin->Y0) << f.size;
    }
}

TEST(Fonts, BoldIsItsOwnFace) {
    test::HeadlessImGui imgui(true);
    ImFont* bold = imgui.fonts.get_bold(14.5f);
    ImFont* regular = imgui.fonts.get(FontFamily::Proportional, 14.5f);
    ASSERT_NE(bold, regular) << "DejaVu Sans Bold is installed here";
    EXPECT_FLOAT_EQ(bold->FontSize, 14.5f);
    EXPECT_GT(bold->CalcTextSizeA(14.5f, FLT_MAX, 0, "asla gönderilmez").x,
              regular->CalcTextSizeA(14.5f, FLT_MAX, 0, "asla gönderilmez").x);
    EXPECT_NE(bold->FindGlyphNoFallback(0x131), nullptr) << "the Turkish letters";
    EXPECT_EQ(imgui.fonts.get_bold(22.0f), imgui.fonts.get(FontFamily::Proportional, 22.0f)) << "no bold at 22";
}

// Under a Turkish user's environment the toolkits' dialogs speak Turkish, while numbers keep their point.
TEST(Locale, MessagesFollowTheUserAndNumbersStayC) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LANGUAGE");
    ::setenv("LANG", "tr_TR.UTF-8", 1);
    use_user_language();
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "tr_TR.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "tr_TR.UTF-8") << "the Turkish locale is installed by bootstrap";
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // GTK's own catalogue, whose texts the folder picker shows.
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_İptal Et");
}

TEST(Theme, BothStylesShareSizesAndTakeTheirOwnColours) {
    test::HeadlessImGui imgui;
    const ThemeSet themes = make_themes();
    for (const Theme* t : {&themes.dark, &themes.light}) {
        const ImGuiStyle& s = t->style;
        EXPECT_EQ(t->text(TextRole::Heading).size, 22.0f);
        EXPECT_EQ(t->text(TextRole::Body).size, 14.5f);
        EXPECT_EQ(t->text(TextRole::Button).size, 14.5f);
        EXPECT_EQ(t->text(TextRole::Small).size, 12.0f);
        EXPECT_EQ(t->text(TextRole::Monospace).size, 13.5f);
        EXPECT_EQ(t->text(TextRole::Monospace).family, FontFamily::Monospace);
        EXPECT_EQ(s.ItemSpacing.x, 8.0f);
        EXPECT_EQ(s.ItemSpacing.y, 8.0f);
        EXPECT_EQ(s.FramePadding.x, 14.0f);
        EXPECT_EQ(t->text(TextRole::Body).size + 2 * s.FramePadding.y, 32.0f) << "32-point widgets at body size";
        EXPECT_EQ(s.WindowRounding, 14.0f);
        EXPECT_EQ(s.FrameRounding, 8.0f);
        EXPECT_EQ(s.WindowBorderSize, 1.0f);
        EXPECT_EQ(s.FrameBorderSize, 0.0f);
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_TextSelectedBg]), rgba(0x4F6EF7FF));
        EXPECT_EQ(t->hyperlink, rgba(0x4F6EF7FF));
        EXPECT_EQ(t->selection_stroke, rgba(0xFFFFFFFF));
    }
    struct Expect {
        const Theme& theme;
        uint32_t panel, window, stroke, sunken, button, hovered;
    } expect[] = {
        {themes.dark, 0x14151AFF, 0x1D1F26FF, 0x2C2F3AFF, 0x101115FF, 0x282B35FF, 0x323642FF},
        {themes.light, 0xF6F7FAFF, 0xFFFFFFFF, 0xE2E5ECFF, 0xFFFFFFFF, 0xECEEF3FF, 0xE2E5EDFF},
    };
    for (const Expect& e : expect) {
        const ImVec4* c = e.theme.style.Colors;
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_WindowBg]), rgba(e.panel));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_PopupBg]), rgba(e.window));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_TableRowBgAlt]), rgba(e.window));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_Border]), rgba(e.stroke));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_Separator]), rgba(e.stroke));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_FrameBg]), rgba(e.sunken));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_Button]), rgba(e.button));
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(c[ImGuiCol_ButtonHovered]), rgba(e.hovered));
        EXPECT_EQ(palette(e.theme.dark).bar_fill, rgba(e.window));
    }
    EXPECT_TRUE(themes.dark.dark);
    EXPECT_FALSE(themes.light.dark);
    EXPECT_EQ(palette(true).secondary_text, rgba(0x8C91A0FF));
    EXPECT_EQ(palette(false).secondary_text, rgba(0x6E7382FF));
}

// WCAG's relative luminance of an opaque colour, and the contrast ratio of two colours.
double luminance(ImU32 colour) {
    const auto channel = [&](int shift) {
        const double c = static_cast<double>((colour >> shift) & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(IM_COL32_R_SHIFT) + 0.7152 * channel(IM_COL32_G_SHIFT) + 0.0722 * channel(IM_COL32_B_SHIFT);
}
double contrast(ImU32 a, ImU32 b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `colour` as it shows blended over the opaque `under` (straight alpha, as the renderer blends).
ImU32 over(ImU32 colour, ImU32 under) {
    const double a = static_cast<double>((colour >> IM_COL32_A_SHIFT) & 0xFF) / 255.0;
    const auto mix = [&](int shift) {
        return static_cast<ImU32>(std::lround(((colour >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (1 - a)));
    };
    return IM_COL32(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), 255);
}

TEST(Theme, EveryTextAndFieldStandsOutFromWhatItIsDrawnOn) {
    test::HeadlessImGui imgui;
    const ThemeSet themes = make_themes();
    for (const Theme* t : {&themes.dark, &themes.light}) {
        const Palette p = palette(t->dark);
        const auto col = [&](ImGuiCol c) { return ImGui::ColorConvertFloat4ToU32(t->style.Colors[c]); };
        const ImU32 strong = col(ImGuiCol_Text), hint = col(ImGuiCol_TextDisabled), white = rgba(kWhite);
        const ImU32 selected_entry = over((p.accent & ~IM_COL32_A_MASK) | (41u << IM_COL32_A_SHIFT), p.bar_fill);
        struct Pair {
            const char* what;
            ImU32 front, back;
        } pairs[] = {
            {"strong text on the central panel", strong, p.central_fill},
            {"strong text on a card", strong, p.card_fill},
            {"strong text on a bar", strong, p.bar_fill},
            {"strong text in a field", strong, t->sunken_fill},
            {"strong text on a resting button", strong, t->button_fill},
            {"strong text on a hovered button", strong, t->button_hovered_fill},
            {"secondary text on the central panel", p.secondary_text, p.central_fill},
            {"secondary text on a card", p.secondary_text, p.card_fill},
            {"secondary text on a bar", p.secondary_text, p.bar_fill},
            {"secondary text on a hovered entry", p.secondary_text, t->button_hovered_fill},
            {"secondary text on the selected entry", p.secondary_text, selected_entry},
            {"accent text on the central panel", p.accent, p.central_fill},
            {"accent text on a card", p.accent, p.card_fill},
            {"accent text on a bar", p.accent, p.bar_fill},
            {"white text on the accent", white, p.accent},
            {"white text on the clean button", white, rgba(0xE5484DFF)},
            {"red text in a dialog", rgba(0xE5484DFF), t->window_fill},
            {"hint text in a field", hint, t->sunken_fill},
            {"a field's outline on a card", hint, p.card_fill},
            {"a field's outline on a bar", hint, p.bar_fill},
            {"a field's outline in a dialog", hint, t->window_fill},
            {"the empty category's check mark", p.empty_check, p.central_fill},
            {"the progress text on the unfilled track", white, p.progress_track},
            {"the disk-map path in its field", rgba(TerminalLook::bright_green), rgba(DiskMapLook::field_fill)},
            {"the disk-map field's outline on the terminal", rgba(DiskMapLook::field_outline),
             rgba(TerminalLook::frame_fill)},
        };
        for (const Pair& pair : pairs)
            EXPECT_GE(contrast(pair.front, pair.back), 3.0)
                << (t->dark ? "dark: " : "light: ") << pair.what << std::hex << " #" << pair.front << " on #"
                << pair.back;
    }
}

TEST(Theme, EachAnswerOfTheDesktopPicksTheStyleOfTheNextFrame) {
    test::FakeHome home;
    test::HeadlessImGui imgui;
    RgbaImage icon{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
    App app = App::create(std::make_shared<test::RecordingGui>(), icon, {"kovalith"}, nullptr);
    app.telemetry.consent_state = ConsentState::Declined;
    auto [tx, rx] = make_channel<ColorScheme>();
    const auto panel_fill = [] { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]); };
    imgui.frame(app);
    EXPECT_EQ(panel_fill(), rgba(0x14151AFF)) << "dark before any answer";
    EXPECT_FALSE(apply_color_scheme(app, rx)) << "nothing waiting";

    struct Step {
        std::vector<ColorScheme> answers;
        uint32_t panel;
    } steps[] = {
        {{false}, 0xF6F7FAFF},
        {{true}, 0x14151AFF},
        {{false, std::nullopt}, 0x14151AFF},  // the last one waiting holds; no preference is dark
        {{true, false}, 0xF6F7FAFF},
    };
    for (const Step& step : steps) {
        for (ColorScheme answer : step.answers) tx.send(answer);
        EXPECT_TRUE(apply_color_scheme(app, rx));
        imgui.frame(app);
        EXPECT_EQ(panel_fill(), rgba(step.panel)) << step.answers.size() << " answers";
    }
}

TEST(FolderCheck, TrimsUnicodeWhiteSpaceAndAcceptsOnlyFolders) {
    test::TempDir dir;
    test::write_file(dir / "file.txt", "x");
    std::filesystem::create_symlink(dir.path, dir / "link");
    struct Case {
        std::string text;
        bool folder;
        std::string status;
    } cases[] = {
        {"  " + dir.path.string() + "\t\n", true, ""},
        {"\u00A0\u3000" + dir.path.string() + "\u2003", true, ""},
        {(dir / "link").string(), true, ""},
        {(dir / "file.txt").string() + " ", false, "Klasör bulunamadı: " + (dir / "file.txt").string()},
        {" /no/such/folder ", false, "Klasör bulunamadı: /no/such/folder"},
        {"", false, "Klasör bulunamadı: "},
        {"   ", false, "Klasör bulunamadı: "},
    };
    for (const Case& c : cases) {
        std::string status;
        auto folder = checked_folder(c.text, status);
        EXPECT_EQ(folder.has_value(), c.folder) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }
}

}  // namespace
}  // namespace kovalith
