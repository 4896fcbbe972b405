// The records of the scan-and-clean road: found items, their categories, scan phases and messages.
#pragma once

#include "platform/dir_listing.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kovalith {

enum class Category : uint8_t { Duplicate = 0, Junk = 1, OldDownload = 2, Large = 3 };

// Stands for all four categories where an operation takes a category to act on; no item carries it.
inline constexpr Category kAllCategories = static_cast<Category>(0xFF);

inline constexpr Category kCategories[] = {Category::Duplicate, Category::Junk, Category::OldDownload,
                                           Category::Large};

// "Kopyalar", "Gereksiz dosyalar", "Eski indirmeler", "Büyük dosyalar".
const char* category_title(Category category);

struct FoundItem {
    std::filesystem::path path;
    uint64_t size = 0;
    uint64_t group = 0;  // duplicate group number from 1; 0 for every item that is not a duplicate copy
    bool selected = false;
    Category category = Category::Junk;
    // Where the scan found the entry, so that a clean reaches exactly that: the identity of the folder
    // that holds it, as the walk had that folder open ({} for an item that no scan made), and where the
    // entry is a folder (a junk-folder total) its own identity, else {}.
    NodeId holder{};
    NodeId id{};

    bool operator==(const FoundItem&) const = default;
};

enum class ScanPhase : uint8_t { Listing = 0, Comparing = 1, Done = 2 };

// One message of a scan worker: the complete current list, never a change against an earlier one.
struct ScanMsg {
    ScanPhase phase = ScanPhase::Listing;
    std::vector<FoundItem> items;
};

}  // namespace kovalith
