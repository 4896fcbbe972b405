// Paths as text on Linux, where a path is a byte string that need not be UTF-8.
#include "platform/path_text.h"

#include "util/text.h"

#include <string_view>
#include <system_error>

namespace kovalith {

// Linux paths are raw bytes, so the native string is converted with invalid sequences replaced.
std::string path_display(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

// Valid bytes are returned unchanged as the text form.
std::optional<std::string> path_text(const std::filesystem::path& path) {
    if (!is_valid_utf8(path.native())) return std::nullopt;
    return path.native();
}

// Works from the end: trailing slashes are stripped, then the last component is examined. "a/b/."
// becomes "a/b" and names "b". "/" strips to empty and names nothing, and so do ".", "./" and
// "/.".
std::optional<std::filesystem::path> last_name(const std::filesystem::path& path) {
    std::string_view s = path.native();
    for (;;) {
        while (!s.empty() && s.back() == '/') s.remove_suffix(1);
        if (s.empty()) return std::nullopt;
        const size_t slash = s.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? s : s.substr(slash + 1);
        if (name == ".") {
            // A lone "." (or one at the very start) names nothing; elsewhere it is skipped.
            if (slash == std::string_view::npos) return std::nullopt;
            s = s.substr(0, slash);
            continue;
        }
        if (name == "..") return std::nullopt;
        return std::filesystem::path(std::string(name));
    }
}

// Repeats last_name's walk and returns what precedes that name. "/a/b/" gives "/a", "/a" gives "/"
// (slash at 0), and a bare "b" gives ".".
std::optional<std::filesystem::path> holder_path(const std::filesystem::path& path) {
    if (!last_name(path)) return std::nullopt;
    std::string_view s = path.native();
    for (;;) {
        while (!s.empty() && s.back() == '/') s.remove_suffix(1);
        const size_t slash = s.rfind('/');
        if (slash == std::string_view::npos) return std::filesystem::path(".");
        if (s.substr(slash + 1) == ".") {
            s = s.substr(0, slash);
            continue;
        }
        if (slash == 0) return std::filesystem::path("/");
        return std::filesystem::path(std::string(s.substr(0, slash)));
    }
}

std::string file_name_string(const std::filesystem::path& path) {
    auto name = last_name(path);
    return name ? path_display(*name) : std::string();
}

// lexically_normal drops "x/.." even when x is a link, which can name a different place.
std::filesystem::path absolute_normal(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return path;
    const std::filesystem::path normal = full.lexically_normal();
    // Normalisation is kept only if both forms name the same file. equivalent fails when either
    // form does not exist, and then the un-normalised form is returned.
    if (normal != full && !std::filesystem::equivalent(normal, full, ec)) return full;
    return normal;
}

}  // namespace kovalith
