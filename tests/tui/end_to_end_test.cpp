// The real program: its exit codes and messages, and one session driven through tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/process.h"
#include "test_support.h"
#include "tmux_program.h"

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::exit_code;
using test::has;
using test::line;
using test::Tmux;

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

struct ConsoleRun {
    int exit_code = -1;
    std::string err;
    std::string out;       // everything the program wrote to its console
    tcflag_t lflag_before = 0, lflag_after = 0;
};

// Runs the program on `folder` with a pseudo-terminal as its console and `input` as its standard input
// (the console itself when empty), for at most 20 s, collecting what it writes to the console and to
// standard error. With `stop_signal` given, the program gets it once its first frame shows.
ConsoleRun run_on_console(const fs::path& home, const fs::path& folder, const std::string& input, int stop_signal = 0) {
    ConsoleRun run;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    termios modes{};
    tcgetattr(slave, &modes);
    run.lflag_before = modes.c_lflag;
    int err[2];
    if (pipe(err) != 0) return run;
    const std::string h = home.string();
    const std::vector<std::string> env{"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_CACHE_HOME=" + h + "/.cache",
                                       "XDG_DATA_HOME=" + h + "/.local/share", "TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(input.empty() ? slave : open(input.c_str(), O_RDONLY), STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(master);
        execl(KOVALITH_TUI_PROGRAM, KOVALITH_TUI_PROGRAM, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    int status = 0;
    bool ended = false;
    char buffer[4096];
    bool err_open = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto next_signal = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{master, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
        poll(fds, 2, 50);
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(err[0], buffer, sizeof buffer);
            if (n > 0) run.err.append(buffer, static_cast<size_t>(n));
            if (n <= 0) err_open = false;
        }
        // Sent again every second until the program ends: ThreadSanitizer's runtime holds a signal back
        // until the thread that took it reaches a call it watches, and loses it when that thread ends.
        if (stop_signal != 0 && !ended && std::chrono::steady_clock::now() >= next_signal &&
            run.out.find("Kovalith by orsaley") != std::string::npos) {
            kill(pid, stop_signal);
            next_signal = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
        if (ended && !(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN)) break;
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    tcgetattr(slave, &modes);
    run.lflag_after = modes.c_lflag;
    close(master);
    close(slave);
    close(err[0]);
    if (ended) run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Standard input at its end of file without a hang-up (not a terminal): the program must not spin; it
// restores the console and ends with the input error, after using what the input held. A fatal signal
// leaves the console restored as well.
TEST(EndToEnd, StandardInputAtItsEndEndsTheProgramWithTheConsoleRestored) {
    test::TempDir home;
    const fs::path h = home.path;
    test::write_file(h / "work/a.tmp", "1");
    test::write_file(h / ".config/kovalith/telemetry", "11111111-2222-4333-8444-555555555555\nno\n");
    test::write_file(h / "keys-then-end", "jj");
    test::write_file(h / "quit", "q");
    test::write_file(h / "empty", "");
    struct Case {
        std::string input;
        int exit_code;
        std::string err;
        int signal = 0;
    };
    const std::string ended = "Error: the terminal input reached its end of file\n";
    const Case cases[] = {
        {"/dev/null", 1, ended},
        {(h / "empty").string(), 1, ended},
        {(h / "keys-then-end").string(), 1, ended},
        {(h / "quit").string(), 0, ""},
        {"", 128 + SIGTERM, "", SIGTERM},  // the crash hook restores the console too
    };
    for (const Case& c : cases) {
        const ConsoleRun run = run_on_console(h, h / "work", c.input, c.signal);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.input;
        EXPECT_EQ(run.err, c.err) << c.input;
        const size_t paste_on = run.out.rfind("\x1b[?2004h");
        ASSERT_NE(paste_on, std::string::npos) << c.input << ": bracketed paste was never turned on";
        EXPECT_NE(run.out.find("\x1b[?2004l", paste_on), std::string::npos) << c.input << ": paste mode left on";
        EXPECT_NE(run.out.find("\x1b[?1049l", paste_on), std::string::npos) << c.input << ": alternate screen left on";
        EXPECT_EQ(run.lflag_after, run.lflag_before) << c.input << ": the console's modes were not restored";
    }
}

// The program takes the user's locale for its text; a Turkish one keeps the decimal point of the sizes.
TEST(EndToEnd, SizesKeepTheirPointUnderATurkishLocale) {
    test::TempDir home;
    const fs::path h = home.path;
    const fs::path work = h / "work";
    test::write_file(work / "old.tmp", std::string(1536, 'j'));

    Tmux tmux(h);
    ASSERT_TRUE(tmux.start_program(h, work, "tr_TR.UTF-8"));
    std::string seen;
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, " Onay "); }, seen)) << seen;
    tmux.answer({"h"});
    ASSERT_TRUE(tmux.wait_for(
        [](const std::string& s) {
            return has(s, "Gereksiz dosyalar (1, 1.5 KB)") &&
                   has(line(s, 21), "Seçili: 1 dosya — Kazanılacak alan: 1.5 KB");
        },
        seen))
        << seen;
    tmux.keys({"q"});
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
    tmux.answer({"x", "Down"});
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
    tmux.answer({"e"});
    ASSERT_TRUE(tmux.wait_for(
        [](const std::string& s) { return has(line(s, 21), "Seçili: 0 dosya — Kazanılacak alan: 0 B   2 öğe temizlendi (40.0 KB)"); },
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
    EXPECT_EQ(exit_code(h), "0\n");
}

// The program in tmux on two junk files in home/work, with the consent answered, once its scan shows them.
using OnTwoJunkFiles = test::TwoJunkFilesInTmux;

// Keys held with Shift, Ctrl or Alt count as the keys themselves; Alt with a letter is not an Esc.
TEST_F(OnTwoJunkFiles, ModifiedKeysCountAsTheKeyItself) {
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
    tmux.answer({"Escape"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Vazgeçildi") && !has(s, " Onay "); }, seen))
        << seen;
    EXPECT_TRUE(fs::exists(work / "a.tmp"));
    EXPECT_TRUE(fs::exists(work / "b.tmp"));

    tmux.keys({"M-q"});
    EXPECT_EQ(exit_code(h), "0\n");
}

// Pasting a folder's path holds a, D and e: as keys they would select, open the permanent deletion and
// confirm it. A paste is dropped whole; the keys around it still act.
TEST_F(OnTwoJunkFiles, PastedTextIsDroppedAndConfirmsNothing) {
    tmux.paste("/home/ali/Desktop");
    tmux.paste("D\ne\nq");
    seen = tmux.screen();
    EXPECT_FALSE(has(seen, " Onay ")) << seen;
    EXPECT_EQ(line(seen, 21), "Seçili: 2 dosya — Kazanılacak alan: 3 B") << seen;
    EXPECT_TRUE(fs::exists(work / "a.tmp"));
    EXPECT_TRUE(fs::exists(work / "b.tmp"));
    EXPECT_FALSE(fs::exists(h / "exit-code")) << "a pasted q ended the program";

    tmux.keys({"Right", "Space"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Seçili: 1 dosya"); }, seen)) << seen;
    tmux.keys({"q"});
    EXPECT_EQ(exit_code(h), "0\n");
}

}  // namespace
}  // namespace kovalith
