// The hardware inventory: reading the system's hardware reply and turning it into inventory rows.
#include "hardware/hardware_query.h"

#include "hardware/brand.h"
#include "platform/hardware_probe.h"
#include "util/size_text.h"
#include "util/text.h"

#include <limits>

namespace kovalith {

using nlohmann::json;

namespace {

// A missing key, or a value that is no object, yields one shared static null, so callers can chain
// lookups and test the type without checks; the reference stays valid for the whole run.
const json& field(const json& value, const char* key) {
    static const json null_value;
    if (!value.is_object()) return null_value;
    const auto it = value.find(key);
    return it == value.end() ? null_value : *it;
}

// The value of a string of decimal digits with an optional leading "+"; 0 for anything else.
uint64_t parse_unsigned(std::string_view text) {
    // A lone "+" leaves nothing and reads as 0; a "-" is no digit and also gives 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // value * 10 + digit fits in 64 bits exactly when value is at most (max - digit) / 10, so
        // the check runs before the multiply: "18446744073709551616", one above the maximum,
        // returns 0 rather than wrapping.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

// Turns kibibytes into bytes, clamping at the 64-bit maximum instead of wrapping: 8388608 KiB
// gives 8589934592 bytes.
uint64_t saturating_kib(uint64_t kib) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    return kib > kMax / 1024 ? kMax : kib * 1024;
}

// Subtraction that stops at 0, so a free figure above the total shows as 0 used.
uint64_t less_or_zero(uint64_t a, uint64_t b) { return b > a ? 0 : a - b; }

// The os free-memory figure is read in KiB and scaled to bytes before it is taken from the byte
// total. The module part counts every module but shows only the first one's speed and part number.
std::string memory_detail(const json& reply, uint64_t total, const std::vector<const json*>& modules) {
    const uint64_t free = saturating_kib(json_number(field(reply, "os"), "FreePhysicalMemory"));
    std::string detail = format_size(less_or_zero(total, free)) + " kullanımda / " + format_size(total);
    if (!modules.empty()) {
        const json& first = *modules.front();
        detail += " · " + std::to_string(modules.size()) + " modül, " +
                  std::to_string(json_number(first, "Speed")) + " MHz " +
                  std::string(trim_white_space(json_text(first, "PartNumber")));
    }
    return detail;
}

}  // namespace

// The returned pointers stay valid only while `value` lives unchanged.
std::vector<const json*> json_list(const json& value) {
    std::vector<const json*> items;
    if (value.is_null()) return items;
    if (value.is_array()) {
        for (const json& item : value) items.push_back(&item);
        return items;
    }
    if (value.is_object()) {
        const auto inner = value.find("value");
        // An object whose "value" is a list is unwrapped, recursively; with any other "value" the
        // object itself counts as the one element below.
        if (inner != value.end() && inner->is_array()) return json_list(*inner);
    }
    items.push_back(&value);
    return items;
}

std::string json_text(const json& value, const char* key) {
    const json& v = field(value, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

uint64_t json_number(const json& value, const char* key) {
    const json& v = field(value, key);
    // Floating-point numbers match none of the branches and read as 0, as do negative integers.
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        return n < 0 ? 0 : static_cast<uint64_t>(n);
    }
    if (v.is_string()) return parse_unsigned(v.get_ref<const std::string&>());
    return 0;
}

// Maker and model are searched together, so a model word alone can still name the brand when the
// maker is empty.
HwComponent make_component(const char* kind, std::string_view maker, std::string_view model, std::string detail) {
    std::string joined;
    joined.reserve(maker.size() + 1 + model.size());
    joined.append(maker).append(" ").append(model);
    HwComponent row;
    row.kind = kind;
    if (const auto brand = detect_brand(joined)) {
        row.brand = brand->name;
    } else {
        // Without a recognised brand the maker text stands as the brand, and may be empty.
        row.brand = std::string(trim_white_space(maker));
    }
    row.name = std::string(trim_white_space(model));
    row.detail = std::move(detail);
    return row;
}

std::vector<HwComponent> parse_hardware_reply(const json& reply, std::string_view system_maker) {
    std::vector<HwComponent> rows;
    const json& cs = field(reply, "cs");
    const json& os = field(reply, "os");

    // The computer row's name is the maker followed by the model, trimmed, so an empty maker
    // leaves just the model.
    if (cs.is_object()) {
        const std::string maker = json_text(cs, "Manufacturer");
        rows.push_back(make_component(kKindComputer, maker, maker + " " + json_text(cs, "Model"), {}));
    }
    if (os.is_object()) {
        // The system row's maker comes from the caller, not from the reply.
        rows.push_back(make_component(kKindSystem, system_maker, json_text(os, "Caption"), {}));
    }
    for (const json* cpu : json_list(field(reply, "cpu"))) {
        rows.push_back(make_component(kKindProcessor, json_text(*cpu, "Manufacturer"), json_text(*cpu, "Name"),
                                      std::to_string(json_number(*cpu, "NumberOfCores")) + " çekirdek / " +
                                          std::to_string(json_number(*cpu, "NumberOfLogicalProcessors")) +
                                          " iş parçacığı"));
    }
    {
        // The memory row is pushed whatever the reply holds: with no "cs" object the total reads
        // 0, and with no "ram" list the maker is empty and the detail has no module part.
        const auto modules = json_list(field(reply, "ram"));
        const uint64_t total = json_number(cs, "TotalPhysicalMemory");
        const std::string maker = modules.empty() ? std::string() : json_text(*modules.front(), "Manufacturer");
        rows.push_back(make_component(kKindMemory, maker, format_size(total), memory_detail(reply, total, modules)));
    }
    for (const json* gpu : json_list(field(reply, "gpu"))) {
        const uint64_t width = json_number(*gpu, "CurrentHorizontalResolution");
        const uint64_t height = json_number(*gpu, "CurrentVerticalResolution");
        std::string detail;
        // The resolution is shown only when both sides are known; a 0 on either side leaves the
        // detail empty.
        if (width != 0 && height != 0) detail = std::to_string(width) + " x " + std::to_string(height);
        rows.push_back(make_component(kKindVideo, json_text(*gpu, "AdapterCompatibility"), json_text(*gpu, "Name"),
                                      std::move(detail)));
    }
    for (const json* disk : json_list(field(reply, "disk"))) {
        // Disks, volumes and batteries pass no maker, so their brand can come only from their own
        // text.
        rows.push_back(make_component(kKindStorage, "", json_text(*disk, "Model"),
                                      format_size(json_number(*disk, "Size"))));
    }
    for (const json* vol : json_list(field(reply, "vol"))) {
        const uint64_t size = json_number(*vol, "Size");
        const uint64_t free = json_number(*vol, "FreeSpace");
        // Used space is size minus free, floored at 0.
        rows.push_back(make_component(kKindVolume, "", json_text(*vol, "DeviceID"),
                                      format_size(less_or_zero(size, free)) + " dolu / " + format_size(size) +
                                          " · " + format_size(free) + " boş"));
    }
    for (const json* bat : json_list(field(reply, "bat"))) {
        rows.push_back(make_component(kKindBattery, "", json_text(*bat, "Name"),
                                      "%" + std::to_string(json_number(*bat, "EstimatedChargeRemaining")) + " şarj"));
    }
    return rows;
}

std::vector<HwComponent> hardware_from_output(std::string_view output, std::string_view system_maker) {
    // The reply is parsed where it lies and read in place: copying a deeply nested value recurses once
    // per level. Only a reply with ill-formed UTF-8 is repaired into a new text first.
    const json reply = is_valid_utf8(output) ? json::parse(output, nullptr, /*allow_exceptions=*/false)
                                             : json::parse(lossy_utf8(output), nullptr, /*allow_exceptions=*/false);
    // A failed parse gives a "discarded" value, which reads like null from here on.
    static const json null_value;
    return parse_hardware_reply(reply.is_discarded() ? null_value : reply, system_maker);
}

// The system row's maker comes from system_maker() here.
std::vector<HwComponent> query_hardware() { return hardware_from_output(probe_hardware_reply(), system_maker()); }

}  // namespace kovalith
