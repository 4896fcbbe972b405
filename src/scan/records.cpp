// Category titles.
#include "scan/records.h"

namespace kovalith {

// Returns an empty string for a value outside the four named categories, such as kAllCategories.
const char* category_title(Category category) {
    switch (category) {
        case Category::Duplicate: return "Kopyalar";
        case Category::Junk: return "Gereksiz dosyalar";
        case Category::OldDownload: return "Eski indirmeler";
        case Category::Large: return "Büyük dosyalar";
    }
    return "";
}

}  // namespace kovalith
