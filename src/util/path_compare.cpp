// Path equalities, hashes, containment and order over the bytes of POSIX paths.
#include "util/path_compare.h"

#include <algorithm>
#include <functional>
#include <string>

namespace kovalith {

namespace {

// Whether two separators follow each other somewhere in `text`. One pass over the bytes: a search for
// "//" stops at every single separator, and a path has many.
bool has_separator_run(std::string_view text) {
    bool run = false;
    for (size_t i = 1; i < text.size(); ++i) run |= text[i] == '/' && text[i - 1] == '/';
    return run;
}

// The text with every run of separators written as one separator. Two paths are equal component by
// component exactly when these texts are ("a//b" is "a/b"; "a/b/" keeps its empty last component).
std::string collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '/' || out.empty() || out.back() != '/') out.push_back(c);
    return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string_view x = a.native(), y = b.native();
    if (x == y) return true;
    if (!has_separator_run(x) && !has_separator_run(y)) return false;
    return collapsed(x) == collapsed(y);
}

size_t path_text_hash(const std::filesystem::path& path) {
    const std::string_view text = path.native();
    if (!has_separator_run(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(collapsed(text));
}

std::vector<std::string_view> path_components(const std::filesystem::path& path) {
    std::vector<std::string_view> out;
    const std::string_view s = path.native();
    size_t i = 0;
    if (!s.empty() && s[0] == '/') {
        out.push_back(s.substr(0, 1));
        while (i < s.size() && s[i] == '/') ++i;
    }
    while (i < s.size()) {
        size_t end = s.find('/', i);
        if (end == std::string_view::npos) end = s.size();
        const std::string_view name = s.substr(i, end - i);
        if (name != "." || out.empty()) out.push_back(name);
        i = end;
        while (i < s.size() && s[i] == '/') ++i;
    }
    return out;
}

bool path_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto p = path_components(path);
    const auto f = path_components(folder);
    return f.size() <= p.size() && std::equal(f.begin(), f.end(), p.begin());
}

bool path_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_components(a) == path_components(b);
}

size_t path_components_hash(const std::filesystem::path& path) {
    size_t seed = 0;
    for (const std::string_view name : path_components(path)) {
        seed ^= std::hash<std::string_view>{}(name) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

std::strong_ordering path_order(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto ca = path_components(a);
    const auto cb = path_components(b);
    // string_view compares through char_traits<char>, which orders bytes as unsigned values.
    return std::lexicographical_compare_three_way(ca.begin(), ca.end(), cb.begin(), cb.end());
}

std::strong_ordering path_list_order(const std::vector<std::filesystem::path>& a,
                                     const std::vector<std::filesystem::path>& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), path_order);
}

}  // namespace kovalith
