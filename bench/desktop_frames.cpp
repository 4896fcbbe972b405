// The desktop program's interface work per frame, in headless frames as the desktop tests run them: the
// category page with a short and a long result list (scrolled to its top, its middle and its end), and
// the frame that applies a long scan result, both into an empty list and after a message of the same
// items whose selection it carries over.
//
// Usage: desktop_frames [ITEMS] [FRAMES]   (defaults 100000 and 400)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "desktop_fixture.h"
#include "glyphs_in_use.h"

namespace kovalith {
namespace {

using Clock = std::chrono::steady_clock;

// `count` items like a home folder's: duplicate pairs, then junk, old downloads and large files, half of
// them selected, spread over folders of a hundred.
std::vector<FoundItem> found_items(size_t count) {
    std::vector<FoundItem> items;
    items.reserve(count);
    const size_t duplicates = count * 7 / 10;
    for (size_t i = 0; i < count; ++i) {
        FoundItem item;
        item.path = "/home/user/Belgeler/klasör-" + std::to_string(i / 100) + "/alt/dosya-" + std::to_string(i) + ".dat";
        item.size = 4096 + (i % 977) * 1031;
        item.selected = i % 2 == 1;
        if (i < duplicates) {
            item.category = Category::Duplicate;
            item.group = i / 2 + 1;
            item.size = 4096 + (item.group % 977) * 1031;
        } else {
            static constexpr Category kRest[] = {Category::Junk, Category::OldDownload, Category::Large};
            item.category = kRest[i % 3];
        }
        items.push_back(std::move(item));
    }
    return items;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Bench {
    test::FakeHome home;
    test::HeadlessImGui imgui{true};
    std::shared_ptr<test::RecordingGui> gui = std::make_shared<test::RecordingGui>();
    RgbaImage icon{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
    std::optional<Sender<std::vector<HwComponent>>> hardware_tx;
    App app;

    Bench() {
        app = test::start_app(gui, icon, hardware_tx);
        app.telemetry.consent_state = ConsentState::Declined;
        app.fonts = imgui.fonts;
        hardware_tx->send({});
        frame();
        frame();
    }

    Clock::duration frame() {
        const auto start = Clock::now();
        imgui.frame(app);
        return Clock::now() - start;
    }

    // The result list's scroll window, after the frames that created it.
    static ImGuiWindow* list_window() {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active && std::string(w->Name).find("result_list") != std::string::npos) return w;
        return nullptr;
    }

    // The median of `frames` frames of the category page over `count` items, scrolled to `share` of the
    // list (0 top, 1 end).
    double page_frame(size_t count, float share, int frames) {
        app.items = found_items(count);
        app.has_results = true;
        app.phase = ScanPhase::Done;
        app.category = Category::Duplicate;
        frame();
        frame();
        if (ImGuiWindow* w = list_window()) {
            ImGui::SetScrollY(w, w->ScrollMax.y * share);
            frame();
        }
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) times.push_back(ms(frame()));
        return median(times);
    }

    // The median over `runs` of the frame that applies a Done message of `count` items: into an empty
    // list, or after a Comparing message of the same items (as a scan sends them) whose selection it
    // then carries over.
    double applying_frame(size_t count, bool after_comparing, int runs) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            app.items.clear();
            app.has_results = false;
            app.phase = ScanPhase::Done;
            app.category = Category::Duplicate;
            frame();
            // A scan's first message comes a second after its start emptied the list, whose items are
            // freed on a thread of their own meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            auto [tx, rx] = make_channel<ScanMsg>();
            app.scan_job.emplace(ScanJob{std::move(rx), make_counter()});
            if (after_comparing) {
                tx.send(ScanMsg{ScanPhase::Comparing, found_items(count)});
                frame();
                frame();
            }
            tx.send(ScanMsg{ScanPhase::Done, found_items(count)});
            times.push_back(ms(frame()));
            frame();
        }
        return median(times);
    }

    // The frame that applies a scan message of `count` items after a message of the same items, where one
    // item in a thousand now has a name in `script` (characters no frame has drawn yet): its characters
    // get their glyphs in that frame, which also draws the list.
    double new_script_frame(size_t count, const std::string& script) {
        app.items.clear();
        app.category = Category::Duplicate;
        auto [tx, rx] = make_channel<ScanMsg>();
        app.scan_job.emplace(ScanJob{std::move(rx), make_counter()});
        std::vector<FoundItem> items = found_items(count);
        tx.send(ScanMsg{ScanPhase::Comparing, items});
        frame();
        frame();
        for (size_t i = 0; i < items.size(); i += 1000)
            items[i].path = items[i].path.parent_path() / (script + " " + std::to_string(i) + ".dat");
        tx.send(ScanMsg{ScanPhase::Done, std::move(items)});
        const double t = ms(frame());
        frame();
        return t;
    }
};

}  // namespace
}  // namespace kovalith

int main(int argc, char** argv) {
    using namespace kovalith;
    const size_t many = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 400;
    Bench bench;
    std::printf("interface work per frame, category page (median of %d frames, ms):\n", frames);
    const double few_top = bench.page_frame(100, 0.0f, frames);
    std::printf("  %7zu items, top     %8.3f\n", size_t{100}, few_top);
    double many_worst = 0.0;
    for (const auto& [share, where] : {std::pair{0.0f, "top   "}, {0.5f, "middle"}, {1.0f, "end   "}}) {
        const double t = bench.page_frame(many, share, frames);
        many_worst = std::max(many_worst, t);
        std::printf("  %7zu items, %s  %8.3f\n", many, where, t);
    }
    std::printf("  ratio %zu / 100 items (worst place): %.2f (target ≤ 1.5, and ≤ 0.5 ms)\n", many,
                many_worst / std::max(few_top, 1e-9));
    std::printf("frame applying a scan result of %zu items (median of 7, ms; target ≤ 30):\n", many);
    std::printf("  into an empty list           %8.3f\n", bench.applying_frame(many, false, 7));
    std::printf("  after a Comparing message    %8.3f\n", bench.applying_frame(many, true, 7));
    // Each script once: its characters are new only the first time.
    std::printf("frame applying a scan result of %zu items whose names bring a new script (ms; target < 50):\n", many);
    const std::pair<const char*, const char*> scripts[] = {
        {"Hangul", "한국어 사진 파일 보고서 문서 음악 영상 다운로드"},
        {"Thai", "ไฟล์ภาษาไทย รายงาน เอกสาร รูปภาพ ดาวน์โหลด"},
        {"Arabic", "ملف عربي تقرير مستند صورة تحميل موسيقى"},
        {"Hebrew", "קובץ עברי דוח מסמך תמונה הורדה"},
        {"Devanagari", "हिन्दी फ़ाइल रिपोर्ट दस्तावेज़ चित्र"},
        {"Georgian", "ქართული ფაილი ანგარიში დოკუმენტი"},
        {"Armenian", "հայերեն ֆայլ զեկույց փաստաթուղթ"},
        {"Chinese", "中文文件 报告 文档 图片 下载 音乐 视频 项目 资料 备份"},
    };
    std::printf("  script        first   again (same names, nothing new)\n");
    std::vector<double> times, extra;
    for (const auto& [name, text] : scripts) {
        const double t = bench.new_script_frame(many, text);
        const double again = bench.new_script_frame(many, text);
        times.push_back(t);
        extra.push_back(t - again);
        std::printf("  %-12s %8.3f %8.3f\n", name, t, again);
    }
    std::printf("  median %.3f, worst %.3f; the new glyphs' share: median %.3f, worst %.3f\n", median(times),
                *std::max_element(times.begin(), times.end()), median(extra),
                *std::max_element(extra.begin(), extra.end()));
    {
        const std::vector<FoundItem> items = found_items(many);
        std::vector<double> gather;
        for (int r = 0; r < 7; ++r) {
            const auto start = Clock::now();
            glyphs_in_names(items);
            gather.push_back(ms(Clock::now() - start));
        }
        std::printf("gathering the characters of %zu names, nothing new (median of 7, ms): %8.3f\n", many,
                    median(gather));
    }
    return 0;
}
