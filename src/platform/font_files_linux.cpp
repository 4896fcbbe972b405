// Font files through fontconfig.
#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

namespace kovalith {

namespace {

// The fonts of the system, read once: loading fontconfig's configuration and caches takes longer than
// all the look-ups of a start together.
FcConfig* fonts_config() {
    static FcConfig* const config = FcInitLoadConfigAndFonts();
    return config;
}

// The best match of fontconfig for the family at regular or bold weight, upright; the caller destroys it.
FcPattern* match_family(FcConfig* config, const std::string& family, FontWeight weight, FcCharSet* chars = nullptr) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (chars != nullptr) {
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcPatternAddBool(pattern, FC_COLOR, FcFalse);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    }
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

bool is_family(FcPattern* match, const std::string& family) {
    FcChar8* matched = nullptr;
    return FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
           family == reinterpret_cast<const char*>(matched);
}

bool has_char(FcPattern* match, char32_t c) {
    FcCharSet* set = nullptr;
    return FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch && FcCharSetHasChar(set, c);
}

// An outline font that a rasteriser of TrueType and CFF outlines can draw.
bool is_outline(FcPattern* match) {
    FcBool colour = FcFalse, scalable = FcFalse;
    FcPatternGetBool(match, FC_COLOR, 0, &colour);
    FcPatternGetBool(match, FC_SCALABLE, 0, &scalable);
    FcChar8* format = nullptr;
    const bool known_format = FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                              (std::string(reinterpret_cast<const char*>(format)) == "TrueType" ||
                               std::string(reinterpret_cast<const char*>(format)) == "CFF");
    return !colour && scalable && known_format;
}

}  // namespace

std::optional<std::filesystem::path> font_file(const std::string& family, FontWeight weight) {
    FcConfig* config = fonts_config();
    if (config == nullptr) return std::nullopt;
    std::optional<std::filesystem::path> found;
    if (FcPattern* match = match_family(config, family, weight)) {
        FcChar8* file = nullptr;
        int got_weight = 0;
        // fontconfig always answers with its best substitute: only the asked family and weight are taken.
        const int wanted = weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        if (is_family(match, family) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetInteger(match, FC_WEIGHT, 0, &got_weight) == FcResultMatch && got_weight == wanted)
            found = std::filesystem::path(reinterpret_cast<const char*>(file));
        FcPatternDestroy(match);
    }
    return found;
}

std::vector<FontCover> fallback_fonts(const std::string& family, const std::vector<char32_t>& chars) {
    std::vector<FontCover> covers;
    if (chars.empty()) return covers;
    FcConfig* config = fonts_config();
    if (config == nullptr) return covers;
    FcPattern* own = match_family(config, family, FontWeight::Regular);
    if (own != nullptr && !is_family(own, family)) {
        FcPatternDestroy(own);
        own = nullptr;
    }
    std::vector<FcPattern*> chosen;  // beside `covers`, the matches they came from
    for (char32_t c : chars) {
        if (own != nullptr && has_char(own, c)) continue;
        // A font taken already for another character goes first: fewer fonts, one look per script.
        size_t at = 0;
        while (at < chosen.size() && !has_char(chosen[at], c)) ++at;
        if (at == chosen.size()) {
            FcCharSet* wanted = FcCharSetCreate();
            FcCharSetAddChar(wanted, c);
            FcPattern* match = match_family(config, family, FontWeight::Regular, wanted);
            FcCharSetDestroy(wanted);
            FcChar8* file = nullptr;
            int index = 0;
            if (match == nullptr || !has_char(match, c) || !is_outline(match) ||
                FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
                if (match != nullptr) FcPatternDestroy(match);
                continue;
            }
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            chosen.push_back(match);
            covers.push_back({std::filesystem::path(reinterpret_cast<const char*>(file)), index, {}});
        }
        covers[at].chars.push_back(c);
    }
    for (FcPattern* p : chosen) FcPatternDestroy(p);
    if (own != nullptr) FcPatternDestroy(own);
    return covers;
}

}  // namespace kovalith
