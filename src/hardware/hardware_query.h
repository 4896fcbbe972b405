// The hardware inventory: reading the system's hardware reply and turning it into inventory rows.
#pragma once

#include "hardware/hw_component.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kovalith {

// Kind labels of the inventory rows, in row order.
inline constexpr const char* kKindComputer = "Bilgisayar";
inline constexpr const char* kKindSystem = "Sistem";
inline constexpr const char* kKindProcessor = "İşlemci";
inline constexpr const char* kKindMemory = "Bellek";
inline constexpr const char* kKindVideo = "Ekran kartı";
inline constexpr const char* kKindStorage = "Depolama";
inline constexpr const char* kKindVolume = "Disk alanı";
inline constexpr const char* kKindBattery = "Pil";

// Gathers the inventory of this machine: computer, system, each processor, the memory, each video
// card, each disk, each local volume and each battery, in that order. Blocks while the system is read
// (run it on a worker thread); may be called from any thread. Never fails: whatever cannot be read
// gives fewer or emptier rows, and the memory row is always there.
std::vector<HwComponent> query_hardware();

// Turns the system's raw reply text into rows: decodes it as UTF-8 (ill-formed bytes become U+FFFD),
// parses it as one JSON document (a failed parse counts as null) and builds the rows from it.
std::vector<HwComponent> hardware_from_output(std::string_view output, std::string_view system_maker);

// Builds the rows from a parsed reply object with the keys "cs", "os", "cpu", "gpu", "ram", "disk",
// "vol" and "bat". `system_maker` is the maker text of the system row. Never empty: a null or
// malformed reply gives the memory row alone.
std::vector<HwComponent> parse_hardware_reply(const nlohmann::json& reply, std::string_view system_maker);

// The elements of a reply list, whatever shape it came in: a list gives its elements, null none, an
// object whose "value" is a list gives that list's elements, and any other value is one element.
// The pointers point into `value`.
std::vector<const nlohmann::json*> json_list(const nlohmann::json& value);

// The text of `value[key]` when it is a JSON string, else the empty text (also when `value` is no object).
std::string json_text(const nlohmann::json& value, const char* key);

// The unsigned number in `value[key]`: a non-negative integral JSON number, or a string of decimal
// digits with an optional leading "+" that fits in 64 bits. Anything else reads as 0.
uint64_t json_number(const nlohmann::json& value, const char* key);

// One row: the brand is recognised in maker and model joined by a space, else it is the maker
// trimmed; the name is the model trimmed; the detail is taken as it is.
HwComponent make_component(const char* kind, std::string_view maker, std::string_view model, std::string detail);

}  // namespace kovalith
