// What the terminal program's event loop costs, measured on its state record against a fake terminal
// that compares frames as the console one does but writes nothing:
//   - one frame (draw into a new cell buffer, then the terminal's comparison) with lists of 1,000,
//     100,000 and 400,000 rows;
//   - one key (Down, Space, a, Right) on the 400,000-row list, alone and together with the frame after it;
//   - the end of a scan at 100,000 items: applying the Done message that replaces a snapshot of the same
//     size, the first frame after it, and the worst frame of the 1.5 s that follow;
//   - with a tree given: from the start of the scan to the first frame that shows the finished list,
//     against the library's own scan of the same tree, with where the loop's time went.
//
// Usage: tui_frame_cost [TREE]   (TREE as made by gen_tree; it is scanned as the home folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cell_buffer.h"
#include "scan/walk.h"
#include "screen.h"
#include "terminal.h"
#include "tui_app.h"

using namespace kovalith;

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Keeps the last frame shown and compares each new one with it row by row, as the console terminal
// does before it writes the changed rows.
class FakeTerminal : public Terminal {
public:
    FakeTerminal(int width, int height) : width_(width), height_(height) {}

    Rect area() override { return {0, 0, width_, height_}; }

    IoStatus draw(const CellBuffer& frame) override {
        ++frames;
        bool any = frame.width() != shown_.width() || frame.height() != shown_.height();
        for (int y = 0; y < frame.height() && !any; ++y)
            for (int x = 0; x < frame.width() && !any; ++x) any = !(frame.at(x, y) == shown_.at(x, y));
        if (any) {
            ++changed_frames;
            shown_ = frame;
        }
        return IoStatus::success();
    }

    // No key comes while `on_wait` gives none; then the wait runs its whole length, as on a console
    // where nobody types.
    IoStatus read_key(int timeout_ms, std::optional<Key>& key) override {
        key.reset();
        if (on_wait) key = on_wait();
        if (!key && wait_out) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return IoStatus::success();
    }

    bool wait_out = false;

    std::function<std::optional<Key>()> on_wait;
    int frames = 0;
    int changed_frames = 0;

private:
    int width_;
    int height_;
    CellBuffer shown_;
};

// A list of `n` items spread over the four categories, with duplicate pairs and long, non-ASCII paths.
std::vector<FoundItem> make_items(size_t n) {
    std::vector<FoundItem> items;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        FoundItem item;
        item.category = kCategories[i % 4];
        item.size = 1000 + (i * 7919) % 50'000'000;
        if (item.category == Category::Duplicate) item.group = i / 8 + 1;
        item.path = "/home/kullanıcı/Belgeler/klasör-" + std::to_string(i / 200) + "/dosya-" + std::to_string(i) +
                    "-özet.dat";
        items.push_back(std::move(item));
    }
    // Duplicates stand together by group, as the scan lists them.
    std::stable_partition(items.begin(), items.end(),
                          [](const FoundItem& item) { return item.category == Category::Duplicate; });
    return items;
}

Telemetry quiet_telemetry() { return Telemetry{"00000000-0000-4000-8000-000000000000", ConsentState::Declined}; }

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures summary(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

double frame_once(TuiApp& app, FakeTerminal& terminal) {
    const auto start = Clock::now();
    const Rect area = terminal.area();
    CellBuffer frame(area.width, area.height);
    draw(app, frame);
    terminal.draw(frame);
    return micros(Clock::now() - start);
}

void bench_frames() {
    std::printf("frame (120x40 console, draw + comparison), median / worst of 200 frames:\n");
    for (size_t n : {1'000ul, 100'000ul, 400'000ul}) {
        TuiApp app("/home/kullanıcı", quiet_telemetry());
        app.items = make_items(n);
        app.cursor = 0;
        FakeTerminal terminal(120, 40);
        std::vector<double> samples;
        for (int i = 0; i < 200; ++i) {
            app.cursor = static_cast<size_t>(i) * 997 % n;  // a different page each frame
            samples.push_back(frame_once(app, terminal));
        }
        const Figures f = summary(samples);
        std::printf("  %7zu rows: %8.1f us / %8.1f us\n", n, f.median, f.worst);
    }
}

void bench_keys() {
    constexpr size_t kRows = 400'000;
    std::printf("key on %zu rows (key alone; key and the frame after it), median / worst of 200 presses:\n", kRows);
    struct Case {
        const char* name;
        std::vector<Key> keys;  // pressed in turn
    };
    const Case cases[] = {
        {"Down", {Key{KeyCode::Down}}},
        {"Space", {Key::character(U' ')}},
        {"a / n", {Key::character(U'a'), Key::character(U'n')}},
        {"Right", {Key{KeyCode::Right}}},
    };
    for (const Case& c : cases) {
        TuiApp app("/home/kullanıcı", quiet_telemetry());
        app.items = make_items(kRows);
        app.cursor = 0;
        FakeTerminal terminal(120, 40);
        frame_once(app, terminal);
        std::vector<double> alone, with_frame;
        for (int i = 0; i < 200; ++i) {
            const auto start = Clock::now();
            app.handle_key(c.keys[static_cast<size_t>(i) % c.keys.size()]);
            const double key_us = micros(Clock::now() - start);
            alone.push_back(key_us);
            with_frame.push_back(key_us + frame_once(app, terminal));
        }
        const Figures a = summary(alone), w = summary(with_frame);
        std::printf("  %-6s %8.1f us / %8.1f us;  with frame %8.1f us / %8.1f us\n", c.name, a.median, a.worst,
                    w.median, w.worst);
    }
}

// The end of a scan on the UI thread: the Done message replaces a snapshot of as many items, then the
// loop draws a frame and handles a key every 10 ms, as a user who goes on pressing Down would see it.
void bench_end_of_scan() {
    constexpr size_t kItems = 100'000;
    std::printf("end of a scan at %zu items (apply Done; first frame; worst key + frame in the next 1.5 s), "
                "5 runs:\n", kItems);
    std::vector<double> applies, firsts, worsts;
    for (int run = 0; run < 5; ++run) {
        TuiApp app("/home/kullanıcı", quiet_telemetry());
        auto [tx, rx] = make_channel<ScanMsg>();
        app.scan_job = ScanJob{std::move(rx), make_counter()};
        tx.send(ScanMsg{ScanPhase::Comparing, make_items(kItems)});
        app.apply_scan_messages();
        FakeTerminal terminal(120, 40);
        frame_once(app, terminal);
        tx.send(ScanMsg{ScanPhase::Done, make_items(kItems)});
        const auto start = Clock::now();
        app.apply_scan_messages();
        const double apply_us = micros(Clock::now() - start);
        const double first_us = frame_once(app, terminal);
        double worst_us = 0;
        for (const auto until = Clock::now() + std::chrono::milliseconds(1500); Clock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto t0 = Clock::now();
            app.handle_key(Key{KeyCode::Down});
            worst_us = std::max(worst_us, micros(Clock::now() - t0) + frame_once(app, terminal));
        }
        applies.push_back(apply_us);
        firsts.push_back(first_us);
        worsts.push_back(worst_us);
        std::printf("  run %d: apply %6.1f ms, first frame %6.1f ms, together %6.1f ms; worst later %6.1f ms\n",
                    run + 1, apply_us / 1000, first_us / 1000, (apply_us + first_us) / 1000, worst_us / 1000);
    }
    const Figures a = summary(applies), f = summary(firsts), w = summary(worsts);
    std::printf("  median / worst: apply %.1f / %.1f ms, first frame %.1f / %.1f ms, later frames %.1f / %.1f ms\n",
                a.median / 1000, a.worst / 1000, f.median / 1000, f.worst / 1000, w.median / 1000, w.worst / 1000);
}

// The library's scan of the tree, as `scan_tree` runs it.
double library_scan_ms(const std::filesystem::path& home) {
    ScanConfig config;
    config.downloads = home / "Downloads";
    config.junk_dirs = {home / ".cache", home / ".npm/_cacache"};
    for (const char* dir : {"Downloads", "Documents", "Desktop", "Pictures", "Music", "Videos"})
        config.user_dirs.push_back(home / dir);
    const auto start = Clock::now();
    const std::vector<FoundItem> items =
        scan_paths({home, home / "Downloads"}, config, make_counter(), [](ScanMsg) {});
    return micros(Clock::now() - start) / 1000;
}

// The event loop from the start of the scan until the first frame drawn after the Done message.
double loop_to_first_list_ms(const std::filesystem::path& home, size_t& rows, int& frames) {
    TuiApp app(home, quiet_telemetry());
    FakeTerminal terminal(120, 40);
    terminal.on_wait = [&app]() -> std::optional<Key> {
        if (app.scan_job) return std::nullopt;
        return Key::character(U'q');  // the finished list has been drawn
    };
    terminal.wait_out = true;
    const auto start = Clock::now();
    app.start_scan();
    app.run(terminal);
    rows = app.items.size();
    frames = terminal.frames;
    return micros(Clock::now() - start) / 1000;
}

// The same loop taken apart: time spent applying messages and drawing frames on the UI thread.
void loop_breakdown(const std::filesystem::path& home) {
    TuiApp app(home, quiet_telemetry());
    FakeTerminal terminal(120, 40);
    double applying = 0, drawing = 0, worst_apply = 0;
    int messages = 0;
    const auto start = Clock::now();
    app.start_scan();
    while (app.scan_job) {
        const auto t0 = Clock::now();
        const uint64_t before = app.items.revision();
        app.apply_scan_messages();
        const double apply_us = micros(Clock::now() - t0);
        if (app.items.revision() != before) {
            ++messages;
            applying += apply_us;
            worst_apply = std::max(worst_apply, apply_us);
        }
        drawing += frame_once(app, terminal);
        std::optional<Key> none;
        terminal.read_key(100, none);
        // The loop waits at most 100 ms for a key; the scan's messages are what it waits for here.
        if (app.scan_job && app.items.revision() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    drawing += frame_once(app, terminal);
    const double total = micros(Clock::now() - start) / 1000;
    std::printf("  loop apart: %.0f ms to the first list; %d list changes applied in %.1f ms (worst %.1f ms), "
                "frames %.1f ms\n",
                total, messages, applying / 1000, worst_apply / 1000, drawing / 1000);
}

void bench_first_list(const std::filesystem::path& home) {
    setenv("HOME", home.c_str(), 1);
    std::printf("from the start of the scan to the first full list, tree %s:\n", home.c_str());
    for (int run = 0; run < 3; ++run) {
        const double scan = library_scan_ms(home);
        size_t rows = 0;
        int frames = 0;
        const double loop = loop_to_first_list_ms(home, rows, frames);
        std::printf("  run %d: library scan %.0f ms; loop %.0f ms (%zu rows, %d frames)\n", run + 1, scan, loop, rows,
                    frames);
    }
    loop_breakdown(home);
}

}  // namespace

int main(int argc, char** argv) {
    bench_frames();
    bench_keys();
    bench_end_of_scan();
    if (argc > 1) bench_first_list(argv[1]);
    return 0;
}
