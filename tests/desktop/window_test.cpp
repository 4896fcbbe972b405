// The real desktop program in a virtual X display: it opens its window with the right title, size and
// icon, draws it, and ends normally when the window is closed. Also the system's file picker, driven
// by key presses in the same kind of display.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_picker.h"
#include "test_support.h"

// After gtest: Xlib's macros (None, Bool, Status) would break its templates.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts a child process that is ended with SIGTERM should this test process die first (a timeout), so
// no display or program outlives a failed run.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1) {
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keep_fd) close(fd);
        environ = envp.data();
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits up to `limit` for the child; its exit status, or nothing when it is still running.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// A virtual X display of its own, on a display number Xvfb picks.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                     "-noreset"},
                    env, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            if (!wait_exit(pid, 5000ms)) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
    }
};

// The top-level window whose class is `wm_class`, or 0.
Window find_window(Display* display, const char* wm_class) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                if (hint.res_class && std::string(hint.res_class) == wm_class) found = children[i];
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

std::string window_title(Display* display, Window window);

// The viewable top-level window titled `title`, or 0.
Window find_titled(Display* display, const std::string& title) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                window_title(display, children[i]) == title)
                found = children[i];
        }
        if (children) XFree(children);
    }
    return found;
}

std::string window_title(Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return title;
}

unsigned long icon_cardinals(Display* display, Window window) {
    Atom net_icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, net_icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data)
        XFree(data);
    return items;
}

// The environment of the program under test: the display, a fake home and quiet GTK, the sanitizer
// settings passed on. The OpenGL driver is unloaded when the window closes; what it still held then shows
// as leaks of an unknown module that no suppression can name, so leak checks stay off here. Memory errors
// are still reported; the program's own leaks are checked by the headless tests.
std::vector<std::string> program_env(const std::string& display, const std::filesystem::path& home) {
    std::vector<std::string> env = {
        "DISPLAY=" + display,
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(),
        "XDG_RUNTIME_DIR=" + home.string(),
        "GSETTINGS_BACKEND=memory",
        "NO_AT_BRIDGE=1",
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
    };
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
    env.push_back("LSAN_OPTIONS=detect_leaks=0");
    return env;
}

TEST(DesktopWindow, OpensDrawsAndClosesUnderXvfb) {
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    kovalith::test::TempDir home;
    kovalith::test::write_file(home / "scan/notes.txt", "hello");
    const std::vector<std::string> env = program_env(x.name, home.path);
    const pid_t program = spawn({KOVALITH_PROGRAM, (home / "scan").string()}, env);
    ASSERT_GT(program, 0);

    Display* display = XOpenDisplay(x.name.c_str());
    ASSERT_NE(display, nullptr);
    Window window = 0;
    XWindowAttributes attributes{};
    for (int i = 0; i < 600; ++i) {
        if (!window) window = find_window(display, "kovalith");
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u) << "no window of class kovalith";
    ASSERT_EQ(attributes.map_state, IsViewable) << "the window was never shown";
    EXPECT_EQ(attributes.width, 1080);
    EXPECT_EQ(attributes.height, 700);
    EXPECT_EQ(window_title(display, window), "Kovalith by orsaley");
    EXPECT_EQ(icon_cardinals(display, window), 2u + 256u * 256u) << "the 256 by 256 icon";
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 760);
    EXPECT_EQ(hints.min_height, 480);

    // Without a window manager a window needs the focus given before it gets input.
    std::vector<std::string> plain_env = {"DISPLAY=" + x.name, "LSAN_OPTIONS=detect_leaks=0"};
    const pid_t focus = spawn({"xdotool", "windowfocus", "--sync", std::to_string(window)}, plain_env);
    ASSERT_GT(focus, 0);
    EXPECT_EQ(wait_exit(focus, 10000ms), 0);

    // The drawn window: not one flat colour (a slow build may take a while for its first frame). The
    // screenshot stays beside the test for a look.
    size_t colour_count = 0;
    for (int attempt = 0; attempt < 120 && colour_count < 3; ++attempt) {
        std::this_thread::sleep_for(250ms);
        XImage* image = XGetImage(display, window, 0, 0, 1080, 700, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::set<unsigned long> colours;
        for (int y = 0; y < 700; y += 3)
            for (int x_pos = 0; x_pos < 1080; x_pos += 3) colours.insert(XGetPixel(image, x_pos, y));
        XDestroyImage(image);
        colour_count = colours.size();
    }
    EXPECT_GE(colour_count, 3u) << "the window is one flat colour";
    const std::string shot = std::string(KOVALITH_SHOT_DIR) + "/window.png";
    const pid_t import = spawn({"import", "-display", x.name, "-window", std::to_string(window), shot}, plain_env);
    ASSERT_GT(import, 0);
    EXPECT_EQ(wait_exit(import, 20000ms), 0);

    // Closing the window ends the program normally.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    const std::optional<int> status = wait_exit(program, 20000ms);
    if (!status) kill(program, SIGKILL), waitpid(program, nullptr, 0);
    EXPECT_EQ(status, 0) << "the program did not end normally after the close";
    XCloseDisplay(display);
}

// A quick click (press and release in one go, then no more input) on the folder button of the category
// page shows the picker: the frame that opens it keeps the frames, and with them the picker's events,
// going.
TEST(DesktopWindow, AQuickClickOpensThePickerWithoutFurtherInput) {
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    kovalith::test::TempDir home;
    const std::vector<std::string> env = program_env(x.name, home.path);
    // The statistics question answered, so that no dialog covers the page.
    kovalith::test::write_file(home / ".config/kovalith/telemetry", "id\nno\n");
    const pid_t program = spawn({KOVALITH_PROGRAM}, env);
    ASSERT_GT(program, 0);

    Display* display = XOpenDisplay(x.name.c_str());
    ASSERT_NE(display, nullptr);
    Window window = 0;
    XWindowAttributes attributes{};
    for (int i = 0; i < 600; ++i) {
        if (!window) window = find_window(display, "kovalith");
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u);
    std::vector<std::string> plain_env = {"DISPLAY=" + x.name, "LSAN_OPTIONS=detect_leaks=0"};
    const pid_t focus = spawn({"xdotool", "windowfocus", "--sync", std::to_string(window)}, plain_env);
    ASSERT_GT(focus, 0);
    EXPECT_EQ(wait_exit(focus, 10000ms), 0);

    // The pointer rests on the button first, so that the window draws it hovered and goes idle.
    const std::string id = std::to_string(window);
    const pid_t move = spawn({"xdotool", "mousemove", "--window", id, "885", "153"}, plain_env);
    ASSERT_GT(move, 0);
    EXPECT_EQ(wait_exit(move, 10000ms), 0);
    std::this_thread::sleep_for(3000ms);
    const pid_t click = spawn({"xdotool", "click", "1"}, plain_env);
    ASSERT_GT(click, 0);
    EXPECT_EQ(wait_exit(click, 10000ms), 0);
    // GTK starts on the first click; on a loaded machine, in a sanitizer build, that alone takes seconds.
    Window dialog = 0;
    for (int i = 0; i < 1200 && !dialog; ++i) {
        dialog = find_titled(display, "Klasör seç");
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(dialog, 0u) << "the picker stayed hidden until more input came";

    kill(program, SIGTERM);
    if (!wait_exit(program, 10000ms)) kill(program, SIGKILL), waitpid(program, nullptr, 0);
    XCloseDisplay(display);
}

}  // namespace

namespace {

// Runs the picker's events until `done` holds or `limit` passes.
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        kovalith::pump_file_picker();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(FilePicker, FolderPickerStartsInTheFolderAndReportsOnlyAPick) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "GTK's own thread pools are not instrumented: their races are not this program's";
#endif
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
    kovalith::test::TempDir home;
    std::filesystem::create_directories(home / "start/inner");
    setenv("DISPLAY", x.name.c_str(), 1);
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Display* display = XOpenDisplay(x.name.c_str());
    ASSERT_NE(display, nullptr);
    const std::vector<std::string> env = {"DISPLAY=" + x.name, "PATH=" + std::string(std::getenv("PATH"))};

    // Escape cancels: nothing is reported.
    std::vector<std::filesystem::path> picked;
    const auto record = [&](std::filesystem::path p) { picked.push_back(std::move(p)); };
    ASSERT_TRUE(kovalith::open_file_picker(kovalith::PickerKind::Folder, home / "start", record));
    EXPECT_TRUE(kovalith::file_picker_open());
    EXPECT_FALSE(kovalith::open_file_picker(kovalith::PickerKind::Folder, std::nullopt, record)) << "one at a time";
    for (const char* key : {"Escape", "Return"}) {
        if (!kovalith::file_picker_open()) {
            ASSERT_TRUE(kovalith::open_file_picker(kovalith::PickerKind::Folder, home / "start", record));
        }
        Window dialog = 0;
        ASSERT_TRUE(pump_until([&] { return (dialog = find_titled(display, "Klasör seç")) != 0; }, 20000ms));
        const pid_t xdotool = spawn({"xdotool", "windowfocus", "--sync", std::to_string(dialog), "key", key}, env);
        ASSERT_GT(xdotool, 0);
        std::optional<int> status;
        ASSERT_TRUE(pump_until([&] { return (status = wait_exit(xdotool, 0ms)).has_value(); }, 20000ms));
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(pump_until([] { return !kovalith::file_picker_open(); }, 20000ms)) << key;
        if (std::string(key) == "Escape") {
            EXPECT_TRUE(picked.empty()) << "a cancelled picker reports nothing";
        }
    }
    // Return accepts the folder the picker started in.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], home / "start");
    XCloseDisplay(display);
}

}  // namespace
