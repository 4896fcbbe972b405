// The real program: its exit codes and messages, and one session driven through tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/process.h"
#include "test_support.h"

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct Outcome {
    int exit_code = -1;
    std::string err;
};

// Runs the program with the arguments and the environment changes ("NAME=value"), its standard
// input and output on /dev/null, and collects its standard error.
Outcome run_program(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        std::vector<char*> argv{const_cast<char*>(KOVALITH_TUI_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    Outcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.err.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(EndToEnd, AFolderThatIsNoFolderEndsWithCodeOne) {
    test::TempDir home;
    test::write_file(home / "file.txt", "x");
    const std::string file = (home / "file.txt").string();
    Outcome outcome = run_program({file, "ignored"}, {"HOME=" + home.path.string()});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "Klasör bulunamadı: " + file + "\n");

    outcome = run_program({"missing/relative"}, {"HOME=" + home.path.string()});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "Klasör bulunamadı: missing/relative\n");

    outcome = run_program({}, {"HOME="});  // no argument and no known profile folder
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "Klasör bulunamadı: \n");
}

TEST(EndToEnd, AConsoleThatCannotBePreparedStopsTheProgram) {
    test::TempDir home;
    const std::string h = home.path.string();
    const Outcome outcome =
        run_program({h}, {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_CACHE_HOME=" + h + "/.cache",
                          "XDG_DATA_HOME=" + h + "/.local/share", "TERM=no-such-terminal-kind"});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "failed to initialize terminal\n");
}

// One tmux server on its own socket, with a single 80x24 window and no status line.
class Tmux {
public:
    explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()), config_((dir / "tmux.conf").string()) {
        test::write_file(config_, "set -g status off\n");
    }
    ~Tmux() { tmux({"kill-server"}); }

    bool start(const std::vector<std::string>& env, const std::vector<std::string>& command) {
        std::vector<std::string> args{"-f", config_, "new-session", "-d", "-s", "k", "-x", "80", "-y", "24"};
        for (const std::string& setting : env) {
            args.push_back("-e");
            args.push_back(setting);
        }
        args.insert(args.end(), command.begin(), command.end());
        return tmux(args).exit_status == 0;
    }

    // Starts the program on `folder` in the fake home `home`; its exit code is written to home/exit-code
    // after it ends.
    bool start_program(const fs::path& home, const fs::path& folder) {
        return start({"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                      "XDG_CACHE_HOME=" + (home / ".cache").string(),
                      "XDG_DATA_HOME=" + (home / ".local/share").string(), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"},
                     {"/bin/sh", "-c", "\"$0\" \"$1\"; echo $? > \"$2\"", KOVALITH_TUI_PROGRAM, folder.string(),
                      (home / "exit-code").string()});
    }

    std::string screen() { return tmux({"capture-pane", "-p", "-t", "k"}).out; }

    void keys(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            tmux({"send-keys", "-t", "k", name});
            std::this_thread::sleep_for(milliseconds(150));
        }
    }

    // Waits up to 30 s until the screen satisfies the check; returns the last screen seen.
    bool wait_for(const std::function<bool(const std::string&)>& check, std::string& seen) {
        for (int i = 0; i < 600; ++i) {
            seen = screen();
            if (check(seen)) return true;
            std::this_thread::sleep_for(milliseconds(50));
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

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

std::string line(const std::string& screen, int n) {
    size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = screen.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
}

TEST(EndToEnd, ScanSelectAndCleanInTmux) {
    test::TempDir home;
    const fs::path h = home.path;
    const fs::path work = h / "work";
    test::write_file(work / "old.tmp", "12345");
    const std::string copy(40960, 'c');
    test::write_file(work / "a" / "copy1.bin", copy);
    test::write_file(work / "b" / "copy2.bin", copy);
    test::write_file(work / "big.iso", "");
    fs::resize_file(work / "big.iso", 600ull << 20);  // sparse

    Tmux tmux(h);
    ASSERT_TRUE(tmux.start_program(h, work));
    std::string seen;

    // First start: the consent question; other keys leave it open.
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, " Onay ") && has(s, "Anonim kullanım"); }, seen))
        << seen;
    tmux.keys({"x", "Down"});
    ASSERT_TRUE(has(tmux.screen(), " Onay "));
    tmux.keys({"h"});
    const std::string title = "Kovalith by orsaley  " + work.string();
    ASSERT_TRUE(tmux.wait_for(
        [&](const std::string& s) {
            return !has(s, " Onay ") && line(s, 0) == title && has(s, "Kopyalar (2, 80.0 KB)");
        },
        seen))
        << seen;
    EXPECT_EQ(test::read_file(h / ".config/kovalith/telemetry").substr(36), "\nno\n");
    const std::string first = (work / "a/copy1.bin").string();
    EXPECT_EQ(line(seen, 3), "│[ ]    40.0 KB  #1    " + first + std::string(78 - 22 - first.size(), ' ') + "│");

    // Select the second copy beside the junk file, which the scan selected.
    tmux.keys({"Down", "Space"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Seçili: 2 dosya — Kazanılacak alan: 40.0 KB"); },
                              seen))
        << seen;
    EXPECT_TRUE(has(line(seen, 4), "[x]    40.0 KB  #1    " + (work / "b/copy2.bin").string())) << seen;
    tmux.keys({"Right"});
    ASSERT_TRUE(tmux.wait_for([&](const std::string& s) { return has(line(s, 3), "[x]        5 B  " + (work / "old.tmp").string()); },
                              seen))
        << seen;
    tmux.keys({"Right", "Right"});
    ASSERT_TRUE(tmux.wait_for([&](const std::string& s) { return has(line(s, 3), "[ ]   600.0 MB  " + (work / "big.iso").string()); },
                              seen))
        << seen;

    // Clean: the junk goes for good, the copy to the fake home's trash.
    tmux.keys({"d"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "2 öğe (40.0 KB) temizlenecek"); }, seen)) << seen;
    tmux.keys({"e"});
    ASSERT_TRUE(tmux.wait_for(
        [](const std::string& s) { return has(line(s, 22), "Seçili: 0 dosya — Kazanılacak alan: 0 B   2 öğe temizlendi (40.0 KB)"); },
        seen))
        << seen;
    EXPECT_FALSE(fs::exists(work / "old.tmp"));
    EXPECT_FALSE(fs::exists(h / ".local/share/Trash/files/old.tmp"));
    EXPECT_FALSE(fs::exists(work / "b/copy2.bin"));
    EXPECT_TRUE(fs::exists(h / ".local/share/Trash/files/copy2.bin"));
    EXPECT_TRUE(fs::exists(work / "a/copy1.bin"));
    EXPECT_TRUE(fs::exists(work / "big.iso"));
    EXPECT_TRUE(has(line(seen, 1), " Kopyalar (1, 40.0 KB) │ Gereksiz dosyalar (0, 0 B) ")) << seen;

    tmux.keys({"q"});
    for (int i = 0; i < 200 && !fs::exists(h / "exit-code"); ++i) std::this_thread::sleep_for(milliseconds(50));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(test::read_file(h / "exit-code"), "0\n");
}

// Keys held with Shift, Ctrl or Alt count as the keys themselves; Alt with a letter is not an Esc.
TEST(EndToEnd, ModifiedKeysCountAsTheKeyItself) {
    test::TempDir home;
    const fs::path h = home.path;
    const fs::path work = h / "work";
    test::write_file(work / "a.tmp", "1");
    test::write_file(work / "b.tmp", "22");
    test::write_file(h / ".config/kovalith/telemetry", "11111111-2222-4333-8444-555555555555\nno\n");

    Tmux tmux(h);
    ASSERT_TRUE(tmux.start_program(h, work));
    std::string seen;
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Gereksiz dosyalar (2, 3 B)"); }, seen)) << seen;

    tmux.keys({"C-Right"});  // to the junk tab
    ASSERT_TRUE(tmux.wait_for([&](const std::string& s) { return has(line(s, 3), "[x]        2 B  "); }, seen))
        << seen;
    tmux.keys({"M-Space"});  // flips the first row
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Seçili: 1 dosya — Kazanılacak alan: 1 B"); },
                              seen))
        << seen;
    tmux.keys({"S-Left", "S-Right", "M-d"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "1 öğe (1 B) temizlenecek"); }, seen)) << seen;
    EXPECT_TRUE(has(line(seen, 3), "[ ]        2 B  ")) << seen;
    tmux.keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Vazgeçildi") && !has(s, " Onay "); }, seen))
        << seen;
    EXPECT_TRUE(fs::exists(work / "a.tmp"));
    EXPECT_TRUE(fs::exists(work / "b.tmp"));

    tmux.keys({"M-q"});
    for (int i = 0; i < 200 && !fs::exists(h / "exit-code"); ++i) std::this_thread::sleep_for(milliseconds(50));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(test::read_file(h / "exit-code"), "0\n");
}

}  // namespace
}  // namespace kovalith
