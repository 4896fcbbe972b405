// The real program inside tmux for the end-to-end tests: a tmux server of the test's own, keys, pastes
// and raw writes to the program's console, and reading its screen.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "test_support.h"

namespace kovalith::test {

// One tmux server on its own socket, with a single window (80x24 unless told) and no status line.
class Tmux {
public:
    explicit Tmux(const std::filesystem::path& dir)
        : socket_((dir / "tmux.sock").string()), config_((dir / "tmux.conf").string()) {
        write_file(config_, "set -g status off\n");
    }
    ~Tmux() { tmux({"kill-server"}); }

    bool start(const std::vector<std::string>& env, const std::vector<std::string>& command, int width = 80,
               int height = 24) {
        std::vector<std::string> args{"-f", config_, "new-session", "-d", "-s", "k",
                                      "-x", std::to_string(width), "-y", std::to_string(height)};
        for (const std::string& setting : env) {
            args.push_back("-e");
            args.push_back(setting);
        }
        args.insert(args.end(), command.begin(), command.end());
        return tmux(args).exit_status == 0;
    }

    // Starts the program on `folder` in the fake home `home` under `locale`; its exit code is written to
    // home/exit-code after it ends, its standard error to home/stderr.
    bool start_program(const std::filesystem::path& home, const std::filesystem::path& folder,
                       const std::string& locale = "C.UTF-8", int width = 80, int height = 24) {
        return start({"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                      "XDG_CACHE_HOME=" + (home / ".cache").string(),
                      "XDG_DATA_HOME=" + (home / ".local/share").string(), "LANG=" + locale, "LC_ALL=" + locale},
                     {"/bin/sh", "-c", "\"$0\" \"$1\" 2>\"$3\"; echo $? > \"$2\"", KOVALITH_TUI_PROGRAM,
                      folder.string(), (home / "exit-code").string(), (home / "stderr").string()},
                     width, height);
    }

    std::string screen() { return tmux({"capture-pane", "-p", "-t", "k"}).out; }

    // Pastes the text as the terminal does when the program asked for bracketed paste.
    void paste(const std::string& text) {
        tmux({"set-buffer", text});
        tmux({"paste-buffer", "-p", "-t", "k"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Writes the bytes to the program's console in one write, as they are (no paste markers added).
    void write(const std::string& bytes) {
        tmux({"set-buffer", bytes});
        tmux({"paste-buffer", "-t", "k"});
    }

    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            tmux({"send-keys", "-t", "k", name});
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    // Answers a dialog that the screen shows: waits well past the time in which it ignores keys, then
    // presses the keys.
    void answer(const std::vector<std::string>& names) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        keys(names);
    }

    // Waits up to 30 s until the screen satisfies the check; returns the last screen seen.
    bool wait_for(const std::function<bool(const std::string&)>& check, std::string& seen) {
        for (int i = 0; i < 600; ++i) {
            seen = screen();
            if (check(seen)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    ProcessOutput tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"-S", socket_});
        return run_capture("tmux", args);
    }

    std::string socket_;
    std::string config_;
};

inline bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// Row n of a captured screen, from 0.
inline std::string line(const std::string& screen, int n) {
    size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = screen.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
}

// Waits up to 60 s for the program that `start_program` started in `home` to end; its exit code as the
// shell wrote it, or nothing when it did not end.
inline std::string exit_code(const std::filesystem::path& home) {
    for (int i = 0; i < 1200 && !std::filesystem::exists(home / "exit-code"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(home / "exit-code") ? read_file(home / "exit-code") : "";
}

// The program in tmux on two junk files in home/work, both selected by the scan, with the consent
// answered, once its scan shows them.
class TwoJunkFilesInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(work / "a.tmp", "1");
        write_file(work / "b.tmp", "22");
        write_file(h / ".config/kovalith/telemetry", "11111111-2222-4333-8444-555555555555\nno\n");
        ASSERT_TRUE(tmux.start_program(h, work));
        ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Gereksiz dosyalar (2, 3 B)"); }, seen))
            << seen;
    }

    TempDir home;
    std::filesystem::path h = home.path;
    std::filesystem::path work = h / "work";
    Tmux tmux{h};
    std::string seen;
};

}  // namespace kovalith::test
