// Scan locations and the junk-file name rule.
#include "scan/locations.h"

#include "platform/folders.h"
#include "platform/path_text.h"
#include "util/text.h"

#include <string>
#include <string_view>

namespace kovalith {

// Each of the six user folders is looked up in turn, and only those the system reports are kept.
// So `user_dirs` can hold fewer than six paths, and a position in it does not name a folder.
// Downloads is looked up again on its own for `downloads`.
ScanConfig default_locations() {
    ScanConfig config;
    for (KnownFolder which : {KnownFolder::Downloads, KnownFolder::Documents, KnownFolder::Desktop,
                              KnownFolder::Pictures, KnownFolder::Music, KnownFolder::Videos}) {
        if (auto dir = known_folder(which)) config.user_dirs.push_back(std::move(*dir));
    }
    config.downloads = known_folder(KnownFolder::Downloads);
    config.junk_dirs = junk_folders();
    return config;
}

// The temporary folder always comes first. The cache path is only joined onto the profile folder
// and is never checked, so for a profile "/home/u" the second entry is "/home/u/.npm/_cacache"
// even when it does not exist.
std::vector<std::filesystem::path> junk_folders() {
    std::vector<std::filesystem::path> dirs{temp_folder()};
    if (auto profile = known_folder(KnownFolder::Profile)) dirs.push_back(*profile / ".npm" / "_cacache");
    return dirs;
}

namespace {

// The part of a file name after its last ".", or nothing for names without one, names whose only
// "." is the first character, and "..".
std::optional<std::string_view> extension_of(std::string_view name) {
    // ".." is caught first: its last dot sits at position 1, not 0, so it would otherwise give an
    // empty extension.
    if (name == "..") return std::nullopt;
    const size_t dot = name.rfind('.');
    // Examples: "a.tar.gz" gives "gz", ".bashrc" gives nothing, and "name." gives an empty view,
    // which matches no junk extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only the bytes 'A' to 'Z' change. Every byte of a multi-byte UTF-8 sequence lies outside
        // that range, so those bytes pass through unchanged.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool is_junk_file(const std::filesystem::path& path) {
    const auto name_path = last_name(path);
    if (!name_path) return false;
    const std::string& name = name_path->native();
    // The fixed names are compared exactly and case-sensitively, and only when the whole name is
    // valid UTF-8. So "thumbs.db" is not caught here, and its extension "db" is not in the list
    // either.
    if (is_valid_utf8(name)) {
        if (name == "desktop.ini" || name == ".DS_Store" || name == "Thumbs.db") return true;
        if (!name.empty() && name.back() == '~') return true;
    }
    const auto ext = extension_of(name);
    // The extension is checked for UTF-8 on its own, so a name with invalid bytes before its last
    // dot can still match here. For example, such a name ending in ".TMP" lowers to "tmp" and
    // counts as junk.
    if (!ext || !is_valid_utf8(*ext)) return false;
    const std::string lowered = ascii_lower(*ext);
    for (const char* junk : {"crdownload", "temp", "part", "tmp", "bak", "old", "log", "dmp"}) {
        if (lowered == junk) return true;
    }
    return false;
}

}  // namespace kovalith
