// Start-up of the desktop program: the window, the renderer, the fonts and the frame loop that sleeps
// until a repaint is due.
#include "desktop.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app.h"
#include "file_picker.h"
#include "fonts.h"
#include "glyphs_in_use.h"
#include "gui_context.h"
#include "icon.h"
#include "platform/color_scheme.h"
#include "util/channel.h"
#include "util/thread.h"

namespace kovalith {

namespace {

constexpr const char* kTitle = "Kovalith by orsaley";
constexpr const char* kAppName = "Kovalith";
constexpr const char* kAppId = "kovalith";
constexpr int kWidth = 1080, kHeight = 700, kMinWidth = 760, kMinHeight = 480;
constexpr auto kSchemeTimeout = std::chrono::milliseconds(2000);
constexpr auto kFirstSchemeWait = std::chrono::milliseconds(600);
constexpr auto kPickerInterval = std::chrono::milliseconds(16);

void report_glfw_error(int code, const char* text) { std::fprintf(stderr, "GLFW error %d: %s\n", code, text); }

std::optional<Texture> make_gl_texture(const RgbaImage& image) {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return std::nullopt;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return Texture{reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)), image.width, image.height};
}

}  // namespace

bool upload_new_glyphs(void (*destroy_texture)(), bool (*create_texture)()) {
    const TextureChange change = take_texture_change();
    if (change.remade) {
        destroy_texture();
        create_texture();
        return true;
    }
    if (!change.rows_changed()) return false;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(atlas.TexID)));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, change.top, atlas.TexWidth, change.bottom - change.top, GL_RGBA,
                    GL_UNSIGNED_BYTE, atlas.TexPixelsRGBA32 + static_cast<size_t>(change.top) * atlas.TexWidth);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}

bool apply_color_scheme(App& app, Receiver<ColorScheme>& answers) {
    bool answered = false;
    while (std::optional<ColorScheme> answer = answers.try_recv()) {
        app.dark = answer->value_or(true);
        answered = true;
    }
    return answered;
}

bool needs_settle_frame(bool served_request, const ImGuiIO& io) {
    if (served_request) return true;
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseClicked[b] || io.MouseReleased[b]) return true;
    return false;
}

namespace {

// Set by every event of the window's input or size: a wake that brought none (a timed repaint) needs no
// settle frame.
bool window_event_seen = false;

// Installed before ImGui's backend, which passes the events it handles on to these.
void note_window_events(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { window_event_seen = true; });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { window_event_seen = true; });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { window_event_seen = true; });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { window_event_seen = true; });
    glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { window_event_seen = true; });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned) { window_event_seen = true; });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { window_event_seen = true; });
    glfwSetWindowSizeCallback(window, [](GLFWwindow*, int, int) { window_event_seen = true; });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { window_event_seen = true; });
}

// The window's frame loop: sleeps until input arrives or a repaint is due, then draws one frame.
void run_frames(GLFWwindow* window, RepaintSchedule& schedule, App& app, Receiver<ColorScheme>& scheme) {
    using Clock = RepaintSchedule::Clock;
    int settle_frames = 1;  // ImGui lays out some changes one frame late: one more frame after each event
    while (!glfwWindowShouldClose(window)) {
        if (settle_frames > 0) {
            --settle_frames;
            glfwPollEvents();
        } else {
            window_event_seen = false;
            if (auto wait = schedule.sleep_time(Clock::now()))
                glfwWaitEventsTimeout(std::chrono::duration<double>(*wait).count());
            else
                glfwWaitEvents();
            if (window_event_seen) settle_frames = 1;
        }
        const bool served_request = schedule.frame_started(Clock::now());
        apply_color_scheme(app, scheme);
        // An open picker runs on this thread too: its events are handled between frames, which go on
        // at a short interval meanwhile, from the frame that opened it on.
        if (file_picker_open()) pump_file_picker();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        app.ui();
        // Characters the frame's texts brought have their glyphs in the atlas already; the renderer's copy
        // takes them before it draws.
        ImGui::Render();
        upload_new_glyphs(ImGui_ImplOpenGL3_DestroyFontsTexture, ImGui_ImplOpenGL3_CreateFontsTexture);
        if (glyphs_waiting()) settle_frames = 1;
        if (needs_settle_frame(served_request, ImGui::GetIO())) settle_frames = 1;
        if (file_picker_open()) schedule.request_repaint_after(kPickerInterval);
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        const ImVec4 clear = ImGui::ColorConvertU32ToFloat4(app.theme().panel_fill);
        glClearColor(clear.x, clear.y, clear.z, clear.w);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);

    }
}

}  // namespace

void use_user_language() {
    // GTK translates through gettext, which reads LC_MESSAGES, and converts its texts by LC_CTYPE.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
}

int run_desktop(int argc, char** argv) {
    use_user_language();

    // 1. The icon.
    std::optional<RgbaImage> icon = decode_png(icon_png());
    if (!icon) {
        std::fputs("bundled icon is a valid PNG\n", stderr);
        std::exit(1);
    }

    // 2. The window.
    glfwSetErrorCallback(report_glfw_error);
    if (!glfwInit()) {
        std::fprintf(stderr, "%s: no window system\n", kAppName);
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, kAppId);
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, kAppId);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once its limits, icon and style are set
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, kTitle, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: the window with OpenGL 3.2 could not be created\n", kAppName);
        glfwTerminate();
        return 1;
    }
    auto schedule = std::make_shared<RepaintSchedule>([] { glfwPostEmptyEvent(); });
    // The desktop's light or dark preference, followed off the UI thread. Asked now, while the rest
    // starts; the window shows once the first answer is in, or after a short wait in the dark style, which
    // a late answer then replaces.
    auto [scheme_tx, scheme_rx] = make_channel<ColorScheme>();
    spawn_detached([tx = scheme_tx, gui = Gui(schedule)] {
        follow_desktop_color_scheme(kSchemeTimeout, [&](ColorScheme dark) {
            tx.send(dark);
            gui->request_repaint();
        });
    });
    glfwSetWindowSizeLimits(window, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    std::vector<uint8_t> icon_pixels = icon->pixels;  // the window keeps its own copy
    const GLFWimage glfw_icon{icon->width, icon->height, icon_pixels.data()};
    glfwSetWindowIcon(window, 1, &glfw_icon);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    // 3. The toolkit: ImGui on GLFW and OpenGL 3, without any stored state.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    FontSet fonts = load_fonts(*io.Fonts);
    io.FontDefault = fonts.get(FontFamily::Proportional, 14.5f);
    note_window_events(window);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    if (!ImGui_ImplOpenGL3_Init("#version 150")) {
        std::fprintf(stderr, "%s: the OpenGL 3 renderer could not start\n", kAppName);
        schedule->close();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }

    std::vector<std::string> args(argv, argv + argc);
    App app = App::create(schedule, *icon, args, make_gl_texture);
    app.fonts = fonts;

    if (std::optional<ColorScheme> first = scheme_rx.recv_for(kFirstSchemeWait)) app.dark = first->value_or(true);
    glfwShowWindow(window);

    run_frames(window, *schedule, app, scheme_rx);

    // Workers still running end with the process; nothing waits for them, but their repaint requests no
    // longer reach the window library once it shuts down.
    schedule->close();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace kovalith
