// The hardware page: its lines for each state of the inventory and the speed test, the typing animation
// and the blinking cursor, and the speed-test button.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emoji.h"
#include "hardware/brand.h"
#include "hardware_page.h"
#include "panels.h"
#include "desktop_fixture.h"
#include "theme.h"
#include "turkish_locale.h"
#include "workers.h"

namespace kovalith {
namespace {

using namespace std::chrono_literals;
using test::contains;

// Colours the segments are checked against: kDim for the detail row under a component, kBright for
// a component's name and for a brand the table does not know, kRed for every [FAIL] segment.
constexpr ImU32 kDim = rgba(0x1F9E45FF);
constexpr ImU32 kBright = rgba(0x39FF14FF);
constexpr ImU32 kRed = rgba(0xFF5050FF);
// One gibibyte, 1073741824 bytes: the speed-test counter is read as writing below this mark and as
// reading from it on, as the progress cases below show.
constexpr uint64_t kGiB = 1ull << 30;

// Glues a line's segment texts together and drops their colours, so a whole line can be compared
// as one string; a line with no segments gives "".
std::string joined(const TermLine& line) {
    std::string out;
    for (const TermSegment& s : line) out += s.text;
    return out;
}

// One joined string per line, kept in the same order.
std::vector<std::string> texts(const std::vector<TermLine>& lines) {
    std::vector<std::string> out;
    for (const TermLine& l : lines) out.push_back(joined(l));
    return out;
}

TEST(HardwareText, KindLabelsBrandsAndPadding) {
    const std::pair<const char*, const char*> kinds[] = {
        {"Bilgisayar", "BİLGİSAYAR"}, {"Sistem", "SİSTEM"},         {"İşlemci", "İŞLEMCİ"},
        {"Bellek", "BELLEK"},         {"Ekran kartı", "EKRAN KARTI"}, {"Depolama", "DEPOLAMA"},
        {"Disk alanı", "DİSK ALANI"}, {"Pil", "PİL"},
    };
    // Each "i" becomes the dotted "İ" and each "ı" becomes the plain "I", so the labels are
    // Turkish upper case whatever the process locale is.
    for (const auto& [kind, shown] : kinds) EXPECT_EQ(kind_label(kind), shown) << kind;

    // Brands keep the plain "I"; other letters follow the Unicode rules.
    EXPECT_EQ(upper_case("nvidia"), "NVIDIA");
    // "ß" turns into "SS", so the upper-cased text can be longer than its input.
    EXPECT_EQ(upper_case("Straße çğıöşü"), "STRASSE ÇĞIÖŞÜ");
    // "\xFF" is not valid UTF-8: it comes out as U+FFFD, which is the three bytes EF BF BD, while
    // the letters around it are upper-cased as usual.
    EXPECT_EQ(upper_case("a\xFF" "b"), "A\xEF\xBF\xBD" "B") << "a stray byte is read lossily";

    // Padding counts characters, not bytes; a long label is kept whole.
    EXPECT_EQ(pad_right("İŞLEMCİ", 12), "İŞLEMCİ     ");
    EXPECT_EQ(pad_right("", 12), std::string(12, ' '));
    // A label with more than 12 characters is returned unchanged and is never cut.
    EXPECT_EQ(pad_right("ÇOK UZUN BİR ETİKET", 12), "ÇOK UZUN BİR ETİKET");
}

// A Turkish locale upper-cases "i" to "İ" in GLib and writes a decimal comma in the C library: neither
// reaches the page's texts.
TEST(HardwareText, TheSameUnderATurkishLocale) {
    // The assertion ends the test at once when the locale cannot be set, so none of the checks
    // below runs under the wrong locale.
    ASSERT_TRUE(test::use_turkish_locale()) << "tr_TR.UTF-8 is not installed (scripts/bootstrap makes it)";
    EXPECT_EQ(kind_label("İşlemci"), "İŞLEMCİ");
    EXPECT_EQ(kind_label("Disk alanı"), "DİSK ALANI");
    EXPECT_EQ(upper_case("Intel"), "INTEL") << "a brand keeps the plain I";
    EXPECT_EQ(upper_case("Micron"), "MICRON");
    // Under the Turkish locale this would become "1850,6" if the C library formatted it; the text
    // still rounds to a whole number with no separator.
    EXPECT_EQ(megabytes_per_second(1'850'600'000), "1851 MB/s");
}

// Writing fills the first GiB and reading the second. For example, 768 MiB is 75% of 1 GiB, which
// is 15 of the 20 cells; kGiB - 1 shows 99% because the percentage is not rounded up; 1.5 GiB is
// reading at 50%. The bar stops at 20 cells, but the percentage goes past 100, as 3 GiB showing
// %200 proves.
TEST(HardwareText, SpeedProgressSplitsAtOneGibibyte) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "[....................] yazılıyor %0"},
        {768ull << 20, "[###############.....] yazılıyor %75"},
        {kGiB - 1, "[###################.] yazılıyor %99"},
        {kGiB, "[....................] okunuyor %0"},
        {kGiB + (512ull << 20), "[##########..........] okunuyor %50"},
        {2 * kGiB, "[####################] okunuyor %100"},
        {3 * kGiB, "[####################] okunuyor %200"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(speed_progress_text(bytes), text) << bytes;
    // The largest counter value must still format without throwing.
    EXPECT_NO_THROW(speed_progress_text(UINT64_MAX)) << "no overflow on a wild counter";
}

// MB here means 10^6 bytes: 523,400,000 B/s gives 523.4, shown as 523; 1,850,600,000 gives 1850.6,
// shown as 1851; 2,500,000 gives exactly 2.5, which rounds up to 3.
TEST(HardwareText, ThroughputRoundsHalvesAwayFromZero) {
    EXPECT_EQ(megabytes_per_second(523'400'000), "523 MB/s");
    EXPECT_EQ(megabytes_per_second(1'850'600'000), "1851 MB/s");
    EXPECT_EQ(megabytes_per_second(2'500'000), "3 MB/s");
    EXPECT_EQ(megabytes_per_second(0), "0 MB/s");
}

// The count is 1 + floor((now - entered) × 25), so one new line every 0.04 s. For example, 0.039 s
// gives 1 + 0 = 1, 0.041 s gives 1 + 1 = 2, and 0.1 s gives 1 + 2 = 3.
TEST(HardwareText, RevealsTwentyFiveLinesASecondAndAtLeastOne) {
    EXPECT_EQ(revealed_line_count(10.0, 10.0), 1u);
    EXPECT_EQ(revealed_line_count(10.039, 10.0), 1u);
    EXPECT_EQ(revealed_line_count(10.041, 10.0), 2u);
    EXPECT_EQ(revealed_line_count(10.1, 10.0), 3u);
    // A clock earlier than the entry time is treated as zero elapsed time, so the count stays 1.
    EXPECT_EQ(revealed_line_count(5.0, 10.0), 1u) << "a clock before the entry counts as the entry";
    // An absurdly large elapsed time still gives a large count instead of wrapping around to a
    // small one.
    EXPECT_GE(revealed_line_count(1e300, 0.0), 1000u);
}

// The tests of this fixture call hardware_lines directly; only the fixture's app is used, to hold
// the inventory and the speed-test state.
class HardwareLines : public test::PageFrames {
protected:
    void draw_page() override { hardware_page(app, app, app.fonts, gui); }
};

TEST_F(HardwareLines, PendingEmptyAndFilledInventory) {
    // Before any inventory has arrived (app.hardware is empty), the page shows the command, a
    // scanning line and a bare prompt.
    EXPECT_EQ(texts(hardware_lines(app, app)),
              (std::vector<std::string>{"root@kovalith:~$ ./hwinfo --brands", "[....] donanım taranıyor",
                                        "root@kovalith:~$ "}));
    // An inventory that arrives with no components counts as a failure: a red [FAIL] line takes
    // the place of the count.
    app.hardware.emplace();
    std::vector<TermLine> lines = hardware_lines(app, app);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(joined(lines[1]), "[FAIL] donanım bilgisi okunamadı");
    EXPECT_EQ(lines[1][0].colour, kRed);

    app.hardware = std::vector<HwComponent>{
        {"İşlemci", "Intel", "Core i5-8250U", "4 çekirdek"},
        {"Bellek", "", "16 GB", ""},
        {"Depolama", "Acmeware", "Disk X", ""},
    };
    lines = hardware_lines(app, app);
    // The kind label is padded to 12 characters and followed by one space, so names start at
    // column 13. The detail row is indented by the same 13 spaces. A brand is upper-cased inside
    // brackets, an empty brand adds no bracket, and an empty detail adds no row.
    EXPECT_EQ(texts(lines), (std::vector<std::string>{
                                "root@kovalith:~$ ./hwinfo --brands",
                                "[ OK ] 3 bileşen bulundu",
                                "",
                                "İŞLEMCİ      [INTEL] Core i5-8250U",
                                "             └─ 4 çekirdek",
                                "BELLEK       16 GB",
                                "DEPOLAMA     [ACMEWARE] Disk X",
                                "root@kovalith:~$ ",
                            }));
    EXPECT_TRUE(lines[2].empty()) << "the gap line has no segments";
    const std::optional<Brand> intel = detect_brand("Intel");
    ASSERT_TRUE(intel);
    // Segment 0 is the label, 1 the brand and 2 the name; a known brand is drawn in its table
    // colour at full opacity.
    EXPECT_EQ(lines[3][1].colour, IM_COL32(intel->rgb[0], intel->rgb[1], intel->rgb[2], 255));
    EXPECT_EQ(lines[3][2].colour, kBright);
    EXPECT_EQ(lines[4][0].colour, kDim);
    EXPECT_EQ(lines[5].size(), 2u) << "no brand: kind label and name only";
    EXPECT_EQ(lines[6][1].colour, kBright) << "a brand the table does not know";
}

TEST_F(HardwareLines, SpeedLineFollowsTheTest) {
    app.hardware.emplace();
    // The stored result holds 523.4 MB/s for writing and 1850.6 MB/s for reading.
    app.speed_result = SpeedResult(SpeedTestResult{523'400'000, 1'850'600'000});
    std::vector<std::string> lines = texts(hardware_lines(app, app));
    // Five lines: command, [FAIL] for the empty inventory, the speed result, its explanation row
    // and the prompt. There is no gap line because there are no components.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "DİSK HIZI    yazma 523 MB/s · okuma 1851 MB/s");
    EXPECT_EQ(lines[3], "             └─ 1 GB sıralı yazma/okuma, sistem diski");

    // A running test replaces the result line by its progress.
    auto [tx, rx] = make_channel<SpeedTestOutcome>();
    // The job holds the receiving end and a byte counter, and the progress text is read from that
    // counter; tx stays alive in this scope, so the channel is not closed while the test reads.
    app.speed_job.emplace(SpeedJob{std::move(rx), make_counter()});
    app.speed_job->bytes->store(768ull << 20);
    lines = texts(hardware_lines(app, app));
    // While a test runs, the explanation row is dropped, so one line fewer than with a result.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "DİSK HIZI    [###############.....] yazılıyor %75");

    app.speed_job.reset();
    app.speed_result = SpeedResult(std::string("No space left on device (os error 28)"));
    const std::vector<TermLine> failed = hardware_lines(app, app);
    ASSERT_EQ(failed.size(), 4u) << "no explanation line after a failure";
    EXPECT_EQ(joined(failed[2]), "DİSK HIZI    [FAIL] No space left on device (os error 28)");
    // Segment 1, the "[FAIL] …" text after the label, is the red one.
    EXPECT_EQ(failed[2][1].colour, kRed);
}

class HardwarePage : public test::PageFrames {
protected:
    void draw_page() override { hardware_page(app, app, app.fonts, gui); }
    void SetUp() override {
        PageFrames::SetUp();
        app.page = Page::Hardware;
        // Frames drawn after this one show the page, and its windows are laid out.
        frame();  // new windows are hidden on their first frame
    }
    // Enters the page `seconds` before the next frame.
    void entered(double seconds) { app.hardware_opened_at = next_frame_time() - seconds; }

    // A point over the speed-test button, or nothing when none is drawn.
    std::optional<ImVec2> button(const char* label) {
        ImGuiWindow* lines = window("hardware_lines");
        if (lines == nullptr) return std::nullopt;
        // The label is searched in the form produced by remap_tinted, the same form the page draws
        // its emoji in.
        return locate("hardware_lines", remap_tinted(label), lines->Pos.x + 30, true);
    }
};

TEST_F(HardwarePage, TheFrameLoopDrawsThePageInTheCentralPanel) {
    EXPECT_TRUE(central_panel_shows("hardware_terminal"));
}

TEST_F(HardwarePage, TypesOneLineAfterAnotherWithTheCursorAtTheEnd) {
    entered(0);
    std::string log = frame();
    EXPECT_TRUE(contains(log, "root@kovalith:~$ ./hwinfo --brands█")) << log;
    EXPECT_FALSE(contains(log, "donanım")) << "only the prompt on the first frame";
    // While lines are still being typed, the page asks for a redraw after 16 ms so that the next
    // line appears on time.
    EXPECT_EQ(gui->take_delayed().back(), 16ms) << "typing: the next line is asked for";

    // 0.05 s gives 1 + floor(1.25) = 2 lines, so the cursor moves to the end of the second line.
    entered(0.05);
    log = frame();
    EXPECT_TRUE(contains(log, "[....] donanım taranıyor█")) << log;
    EXPECT_FALSE(contains(log, "./hwinfo --brands█"));
    EXPECT_FALSE(contains(log, "Disk hız testi")) << "the button waits for the last line";

    // 0.1 s gives 3 lines, which is all of them; the cursor now sits on the prompt, so the second
    // line ends in a plain newline.
    entered(0.1);
    // Drops the redraw requests of earlier frames, so that back() below reports only what this
    // frame asked for.
    gui->take_delayed();
    log = frame();
    EXPECT_TRUE(contains(log, "[....] donanım taranıyor\n")) << log;
    EXPECT_TRUE(contains(log, "root@kovalith:~$ ")) << log;
    EXPECT_TRUE(contains(log, "Disk hız testi")) << "all three lines shown: the button follows";
    EXPECT_EQ(gui->take_delayed().back(), 500ms) << "done typing: only the blink is asked for";
}

TEST_F(HardwarePage, CursorBlinksOnceASecond) {
    entered(10);
    int with = 0, without = 0;
    for (int i = 0; i < 60; ++i) {  // one second of frames
        const double now = next_frame_time();
        // The cursor shows during the first half of each second. For example, 10.3 gives
        // floor(20.6) = 20, which is even, so it is on; 10.7 gives 21, which is odd, so it is off.
        const bool on = static_cast<int64_t>(std::floor(now * 2)) % 2 == 0;
        const std::string log = frame();
        EXPECT_EQ(contains(log, "█"), on) << "at " << now;
        (on ? with : without)++;
    }
    // Both halves of the second must get a fair share of the 60 frames, so the blink is neither
    // stuck on nor stuck off.
    EXPECT_GT(with, 20);
    EXPECT_GT(without, 20);
}

TEST_F(HardwarePage, ShowsTheComponentsOfAnInventoryThatArrivesLater) {
    entered(10);
    EXPECT_TRUE(contains(frame(), "donanım taranıyor"));
    hardware_tx->send({{"Ekran kartı", "NVIDIA", "GeForce GTX 1050", "4 GB"}});
    // poll moves the inventory from the channel into the app; the next frame then draws it.
    poll();
    const std::string log = frame();
    EXPECT_TRUE(contains(log, "[ OK ] 1 bileşen bulundu")) << log;
    EXPECT_TRUE(contains(log, "EKRAN KARTI  [NVIDIA] GeForce GTX 1050")) << log;
    EXPECT_TRUE(contains(log, "└─ 4 GB")) << log;
}

TEST_F(HardwarePage, TheButtonRunsOneTestAtATimeAndOffersARepeat) {
    app.hardware.emplace();
    // Ten seconds after entry every line has been typed, so the button is drawn.
    entered(10);
    frame();
    // The temporary folder does not exist in the fake home: the test fails at once with the system's error.
    const std::optional<ImVec2> start = button("▶ Disk hız testi");
    ASSERT_TRUE(start);
    click(*start);
    // The test may already have finished in the click's own frame, so either state counts as
    // started.
    ASSERT_TRUE(app.speed_job || app.speed_result) << "the click started a test";
    // Waits at most 6000 × 10 ms, about a minute, polling so that the worker's outcome is moved
    // into speed_result.
    for (int i = 0; i < 6000 && app.speed_job; ++i) {
        std::this_thread::sleep_for(10ms);
        poll();
    }
    ASSERT_FALSE(app.speed_job);
    ASSERT_TRUE(app.speed_result);
    // A failed test stores the system's error text, the string alternative, instead of a
    // SpeedTestResult.
    ASSERT_TRUE(std::holds_alternative<std::string>(*app.speed_result));
    const std::string log = frame();
    EXPECT_TRUE(contains(log, "DİSK HIZI    [FAIL] ")) << log;
    EXPECT_TRUE(contains(log, "(os error 2)")) << log;
    // After a result or a failure, the button offers a repeat.
    EXPECT_TRUE(contains(log, "Hız testini tekrarla")) << log;

    // While a test runs the button is disabled: a click starts nothing.
    auto [tx, rx] = make_channel<SpeedTestOutcome>();
    const Counter running = make_counter();
    app.speed_job.emplace(SpeedJob{std::move(rx), running});
    const std::optional<ImVec2> repeat = button("▶ Hız testini tekrarla");
    ASSERT_TRUE(repeat);
    click(*repeat);
    ASSERT_TRUE(app.speed_job);
    // The job still holds the same counter, which proves the disabled button did not replace it.
    EXPECT_EQ(app.speed_job->bytes, running) << "no second test";

    // Its outcome replaces the failure; the result line comes back.
    tx.send(SpeedTestOutcome{SpeedTestResult{2e9, 3e9}, std::nullopt});
    poll();
    const std::string done = frame();
    EXPECT_TRUE(contains(done, "yazma 2000 MB/s · okuma 3000 MB/s")) << done;
}

TEST_F(HardwarePage, LongLinesWrapAndOddNamesDoNotBreakThePage) {
    // One name much wider than the window, plus a brand, a name and a detail made of invalid
    // bytes, a newline, a control character and a tab.
    app.hardware = std::vector<HwComponent>{
        {"İşlemci", "", std::string(400, 'x'), ""},
        {"Depolama", "\xFF\xFE", "disk\xC3\n\x01tab", "\t"},
    };
    entered(10);
    frame();
    const std::string log = frame();
    EXPECT_TRUE(contains(log, "xxxxx\n")) << "the long name goes on onto further rows";
    ImGuiWindow* lines = window("hardware_lines");
    ASSERT_NE(lines, nullptr);
    // Long names wrap inside the window instead of widening its content.
    EXPECT_LE(lines->ContentSize.x, lines->Size.x) << "nothing sticks out sideways";
    ImGui::GetIO().DisplaySize = ImVec2(300, 500);  // far narrower than the panels want
    // These frames carry no checks: they only have to complete at a display narrower than the
    // panels need.
    frame();
    frame();
}

}  // namespace
}  // namespace kovalith
