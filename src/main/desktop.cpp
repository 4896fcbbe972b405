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

bool rebuild_fonts_if_needed(App& app, void (*destroy_texture)(), bool (*create_texture)()) {
    if (!glyphs_changed()) return false;
    ImGuiIO& io = ImGui::GetIO();
    if (destroy_texture != nullptr) destroy_texture();
    app.fonts = load_fonts(*io.Fonts);
    io.FontDefault = app.fonts.get(FontFamily::Proportional, 14.5f);
    if (create_texture != nullptr) create_texture();
    return true;
}

bool needs_settle_frame(bool served_request, const ImGuiIO& io) {
    if (served_request) return true;
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseClicked[b] || io.MouseReleased[b]) return true;
    return false;
}

namespace {

// The window's frame loop: sleeps until input arrives or a repaint is due, then draws one frame.
void run_frames(GLFWwindow* window, RepaintSchedule& schedule, App& app, Receiver<std::optional<bool>>& scheme) {
    using Clock = RepaintSchedule::Clock;
    int settle_frames = 1;  // ImGui lays out some changes one frame late: one more frame after each wake
    while (!glfwWindowShouldClose(window)) {
        if (settle_frames > 0) {
            --settle_frames;
            glfwPollEvents();
        } else if (auto wait = schedule.sleep_time(Clock::now())) {
            glfwWaitEventsTimeout(std::chrono::duration<double>(*wait).count());
            settle_frames = 1;
        } else {
            glfwWaitEvents();
            settle_frames = 1;
        }
        const bool served_request = schedule.frame_started(Clock::now());
        if (auto dark = scheme.try_recv()) app.dark = dark->value_or(true);
        // An open picker runs on this thread too: its events are handled between frames, which go on
        // at a short interval meanwhile, from the frame that opened it on.
        if (file_picker_open()) pump_file_picker();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        app.ui();
        ImGui::Render();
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

        // Characters the frame's texts brought that the atlas lacks: baked now, shown by one more frame.
        glyphs_in_text(app.folder);
        if (rebuild_fonts_if_needed(app, ImGui_ImplOpenGL3_DestroyFontsTexture, ImGui_ImplOpenGL3_CreateFontsTexture))
            settle_frames = 1;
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
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once its limits and icon are set
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, kTitle, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: the window with OpenGL 3.2 could not be created\n", kAppName);
        glfwTerminate();
        return 1;
    }
    glfwSetWindowSizeLimits(window, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    std::vector<uint8_t> icon_pixels = icon->pixels;  // the window keeps its own copy
    const GLFWimage glfw_icon{icon->width, icon->height, icon_pixels.data()};
    glfwSetWindowIcon(window, 1, &glfw_icon);
    glfwShowWindow(window);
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
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    if (!ImGui_ImplOpenGL3_Init("#version 150")) {
        std::fprintf(stderr, "%s: the OpenGL 3 renderer could not start\n", kAppName);
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }

    auto schedule = std::make_shared<RepaintSchedule>([] { glfwPostEmptyEvent(); });
    std::vector<std::string> args(argv, argv + argc);
    App app = App::create(schedule, *icon, args, make_gl_texture);
    app.fonts = fonts;

    // The desktop's light or dark preference, read off the UI thread; dark until it answers.
    auto [scheme_tx, scheme_rx] = make_channel<std::optional<bool>>();
    spawn_detached([tx = scheme_tx, gui = Gui(schedule)] {
        tx.send(desktop_prefers_dark(kSchemeTimeout));
        gui->request_repaint();
    });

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
