// Bidirectional order and Arabic joining of a line, through FriBidi.
#include "text_order.h"

#include <numeric>

#include <fribidi.h>

namespace kovalith {

bool has_right_to_left(const std::u32string& line) {
    for (char32_t c : line) {
        if (c < 0x0590) continue;
        // Hebrew to the end of Arabic Extended-A, the presentation forms, the right-to-left historic
        // scripts, and the explicit marks, embeddings and isolates.
        if ((c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return true;
    }
    return false;
}

std::vector<int> visual_order(std::u32string& line) {
    std::vector<int> order(line.size());
    std::iota(order.begin(), order.end(), 0);
    if (line.empty() || !has_right_to_left(line)) return order;
    const auto len = static_cast<FriBidiStrIndex>(line.size());
    auto* str = reinterpret_cast<FriBidiChar*>(line.data());
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    std::vector<FriBidiLevel> levels(line.size());
    std::vector<FriBidiArabicProp> joining(line.size());
    fribidi_get_bidi_types(str, len, types.data());
    fribidi_get_bracket_types(str, len, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction, levels.data()) == 0)
        return order;
    fribidi_get_joining_types(str, len, joining.data());
    fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
    fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), len, joining.data(), str);
    // Reorders a copy: `line` keeps its logical order, shaped, and `order` says where each character goes.
    std::u32string shown = line;
    if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), len, 0, direction, levels.data(),
                             reinterpret_cast<FriBidiChar*>(shown.data()), order.data()) == 0)
        std::iota(order.begin(), order.end(), 0);
    return order;
}

}  // namespace kovalith
