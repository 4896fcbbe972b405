// One row of the hardware inventory.
#pragma once

#include <string>
#include <string_view>

namespace kovalith {

struct HwComponent {
    const char* kind = "";  // Turkish kind label, a constant
    std::string brand;      // recognised brand, else the maker text trimmed
    std::string name;       // model or identifying text, trimmed
    std::string detail;     // sizes, counts or percentages; may be empty

    bool operator==(const HwComponent& o) const {
        return std::string_view(kind) == o.kind && brand == o.brand && name == o.name && detail == o.detail;
    }
};

}  // namespace kovalith
