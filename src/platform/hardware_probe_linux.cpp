// The hardware reply on Linux: read in-process from /proc, /sys, os-release, statvfs and the PCI name list.
#include "platform/hardware_probe.h"

#include "platform/file_io.h"
#include "util/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <linux/ioctl.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" {
#include <pci/pci.h>
}

namespace kovalith {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// `relative` (an absolute system path such as "/proc/meminfo") below `root`.
fs::path under(const fs::path& root, const fs::path& relative) { return root / relative.relative_path(); }

// A one-value system file (sysfs style) as text without its surrounding white space.
std::optional<std::string> read_value(const fs::path& path) {
    // A missing or unreadable file gives nothing, so every caller leaves its field out instead of
    // failing. Trimming drops the newline that sysfs values end with, and lossy_utf8 keeps bytes
    // that are not valid text out of the reply.
    const auto content = read_whole_file(path);
    if (!content) return std::nullopt;
    return lossy_utf8(trim_white_space(*content));
}

// The whole text must be one unsigned number in `base`, or the result is nothing. In base 16 one
// "0x" or "0X" prefix is dropped first, so "0x10de" gives 4318. Empty text, a bare "0x", a sign, a
// trailing blank and a value too large for 64 bits all give nothing, because from_chars must
// succeed and use up every character.
std::optional<uint64_t> to_number(std::string_view text, int base = 10) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The file's trimmed text parsed with to_number. Nothing comes back when the file can't be read or
// does not hold exactly one number.
std::optional<uint64_t> read_number(const fs::path& path, int base = 10) {
    const auto value = read_value(path);
    if (!value) return std::nullopt;
    return to_number(*value, base);
}

// Sorted names of the entries of a folder; empty when it cannot be listed.
std::vector<std::string> entry_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error while opening or moving through the folder ends the loop quietly, so a listing that
    // fails part way keeps the names read before the error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so sorting by name keeps the reply's element order the same
    // from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// The kilobyte fields of /proc/meminfo ("MemTotal:  16318004 kB").
std::map<std::string, uint64_t> read_meminfo(const fs::path& root) {
    std::map<std::string, uint64_t> fields;
    const auto content = read_whole_file(under(root, "/proc/meminfo"));
    if (!content) return fields;
    // Each line is "Key:   value [kB]". Lines without a colon are skipped, and a key seen twice
    // keeps its last value.
    for (const std::string_view line : split_lines(*content, CarriageReturns::Kept)) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = trim_white_space(line.substr(colon + 1));
        // Only the " kB" unit is removed. Fields given without a unit, such as page counts, are
        // kept as plain numbers, and values stay in kilobytes here ("MemTotal:  16318004 kB" gives
        // 16318004).
        if (value.ends_with(" kB")) value.remove_suffix(3);
        if (const auto n = to_number(trim_white_space(value))) fields[std::string(line.substr(0, colon))] = *n;
    }
    return fields;
}

// One value of os-release: the shell-style quoting and backslash escapes removed.
std::string unquote(std::string_view value) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < value.size()) {
            out += value[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// The fields of os-release (/etc/os-release, else /usr/lib/os-release); nothing when neither can be read.
std::optional<std::map<std::string, std::string>> read_os_release(const fs::path& root) {
    auto content = read_whole_file(under(root, "/etc/os-release"));
    if (!content) content = read_whole_file(under(root, "/usr/lib/os-release"));
    if (!content) return std::nullopt;
    std::map<std::string, std::string> fields;
    for (const std::string_view raw_line : split_lines(*content, CarriageReturns::Kept)) {
        const std::string_view line = trim_white_space(raw_line);
        // Blank lines and '#' comment lines carry no field.
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The key is everything before the first '=' (so "A=b=c" sets A to "b=c"). A key given
        // twice keeps its last value.
        fields[std::string(line.substr(0, eq))] = lossy_utf8(unquote(line.substr(eq + 1)));
    }
    return fields;
}

void probe_computer(const fs::path& root, const std::map<std::string, uint64_t>& meminfo, json& reply) {
    json cs = json::object();
    if (auto v = read_value(under(root, "/sys/class/dmi/id/sys_vendor"))) cs["Manufacturer"] = *v;
    if (auto v = read_value(under(root, "/sys/class/dmi/id/product_name"))) cs["Model"] = *v;
    // MemTotal is in kilobytes and the reply wants bytes: 16318004 kB becomes 16709636096.
    if (auto it = meminfo.find("MemTotal"); it != meminfo.end()) cs["TotalPhysicalMemory"] = it->second * 1024;
    // The "cs" object is added only when at least one of its three sources could be read.
    if (!cs.empty()) reply["cs"] = std::move(cs);
}

void probe_system(const fs::path& root, const std::map<std::string, uint64_t>& meminfo, json& reply) {
    json os = json::object();
    if (const auto release = read_os_release(root)) {
        const auto it = release->find("PRETTY_NAME");
        // Caption falls back to "Linux" only when os-release was read but has no PRETTY_NAME. When
        // neither file can be read, Caption is left out.
        os["Caption"] = it != release->end() ? it->second : std::string("Linux");
    }
    // MemAvailable is preferred, with MemFree used when that field is absent. Unlike the total in
    // probe_computer, the value is reported in kilobytes as read.
    auto available = meminfo.find("MemAvailable");
    if (available == meminfo.end()) available = meminfo.find("MemFree");
    if (available != meminfo.end()) os["FreePhysicalMemory"] = available->second;
    if (!os.empty()) reply["os"] = std::move(os);
}

// One element per physical package, in the order the packages first appear in /proc/cpuinfo.
void probe_processors(const fs::path& root, json& reply) {
    // /proc/cpuinfo holds one blank-line-separated block of "key : value" lines per logical
    // processor. The blocks are folded into packages keyed by "physical id".
    const auto content = read_whole_file(under(root, "/proc/cpuinfo"));
    if (!content) return;
    struct Package {
        std::string id, name, vendor;
        std::optional<uint64_t> cores;
        std::vector<std::string> core_ids;
        uint64_t threads = 0;
    };
    std::vector<Package> packages;
    // Folds one finished block into its package and clears it. An empty block, as after
    // consecutive blank lines, is ignored.
    auto finish_block = [&](std::map<std::string, std::string>& block) {
        if (block.empty()) return;
        // Blocks with no "physical id" all share the empty id, so they are counted as one package.
        const std::string id = block.count("physical id") ? block["physical id"] : std::string();
        auto it = std::find_if(packages.begin(), packages.end(), [&](const Package& p) { return p.id == id; });
        if (it == packages.end()) {
            // Name and vendor come from the first block of a package. operator[] yields an empty
            // string for a missing key, and probe_processors leaves empty strings out of the
            // reply.
            packages.push_back({id, block["model name"], block["vendor_id"], std::nullopt, {}, 0});
            it = packages.end() - 1;
        }
        // A later "cpu cores" value replaces an earlier one, and an unparsable value leaves the
        // count unchanged.
        if (block.count("cpu cores")) {
            if (auto n = to_number(block["cpu cores"])) it->cores = *n;
        }
        // Core ids repeat once per hyper-thread, so only distinct ids are kept. They give the core
        // count when "cpu cores" is missing.
        if (block.count("core id") && std::find(it->core_ids.begin(), it->core_ids.end(), block["core id"]) == it->core_ids.end()) {
            it->core_ids.push_back(block["core id"]);
        }
        // Every block with a "processor" line is one logical processor, or thread.
        if (block.count("processor")) ++it->threads;
        block.clear();
    };
    std::map<std::string, std::string> block;
    for (const std::string_view line : split_lines(*content, CarriageReturns::Kept)) {
        const size_t colon = line.find(':');
        // A line that is blank after trimming ends the current block. Other lines without a colon
        // are ignored.
        if (trim_white_space(line).empty()) {
            finish_block(block);
        } else if (colon != std::string_view::npos) {
            // Key and value are trimmed, because keys are padded with tabs ("model name\t: ...").
            block[std::string(trim_white_space(line.substr(0, colon)))] = lossy_utf8(trim_white_space(line.substr(colon + 1)));
        }
    }
    // The last block is folded here in case the file does not end with a blank line.
    finish_block(block);

    json cpus = json::array();
    for (const Package& p : packages) {
        json cpu = json::object();
        if (!p.name.empty()) cpu["Name"] = p.name;
        if (!p.vendor.empty()) cpu["Manufacturer"] = p.vendor;
        // Cores come from "cpu cores", else from the number of distinct core ids, else from the
        // thread count. A package of 8 blocks with "cpu cores: 4" reports 4 cores and 8 logical
        // processors.
        cpu["NumberOfCores"] = p.cores ? *p.cores : (p.core_ids.empty() ? p.threads : p.core_ids.size());
        cpu["NumberOfLogicalProcessors"] = p.threads;
        cpus.push_back(std::move(cpu));
    }
    // Once cpuinfo is read, "cpu" is always set, possibly to an empty array.
    reply["cpu"] = std::move(cpus);
}

// The kernel's display-mode interface (the stable DRM ioctl records), for the current screen mode.
namespace drm {

// Field order and widths must match the kernel's mode record exactly, because the kernel fills
// these bytes directly.
struct ModeInfo {
    uint32_t clock;
    uint16_t hdisplay, hsync_start, hsync_end, htotal, hskew;
    uint16_t vdisplay, vsync_start, vsync_end, vtotal, vscan;
    uint32_t vrefresh;
    uint32_t flags;
    uint32_t type;
    char name[32];
};

// The *_ptr fields carry user-space buffer addresses as 64-bit integers. For each one the kernel
// fills in the matching count and copies at most that many ids into the buffer.
struct CardResources {
    uint64_t fb_id_ptr, crtc_id_ptr, connector_id_ptr, encoder_id_ptr;
    uint32_t count_fbs, count_crtcs, count_connectors, count_encoders;
    uint32_t min_width, max_width, min_height, max_height;
};

// crtc_id is the input; the kernel fills the rest, including mode_valid and the current mode.
struct Crtc {
    uint64_t set_connectors_ptr;
    uint32_t count_connectors;
    uint32_t crtc_id;
    uint32_t fb_id;
    uint32_t x, y;
    uint32_t gamma_size;
    uint32_t mode_valid;
    ModeInfo mode;
};

// _IOWR encodes the record size into the request code, so a size that drifts from the kernel's
// would give a request the kernel does not recognise. These asserts stop that at compile time.
static_assert(sizeof(ModeInfo) == 68 && sizeof(CardResources) == 64 && sizeof(Crtc) == 104);

// Both requests read and write their record, because the kernel reads the ids and counts passed in
// and writes results back.
constexpr unsigned long kGetResources = _IOWR('d', 0xA0, CardResources);
constexpr unsigned long kGetCrtc = _IOWR('d', 0xA1, Crtc);

int control(int fd, unsigned long request, void* record) {
    int result;
    do {
        // Interrupted or would-block calls are retried. Any other failure returns -1 with errno
        // set.
        result = ::ioctl(fd, request, record);
    } while (result == -1 && (errno == EINTR || errno == EAGAIN));
    return result;
}

}  // namespace drm

// Zero width and height mean the current mode is unknown.
struct Resolution {
    uint64_t width = 0;
    uint64_t height = 0;
};

// The mode that the card's first active display pipe shows now (a pipe is active only while it drives
// a connected screen); zeros when the card node cannot be opened or reports no active pipe.
Resolution current_resolution(const fs::path& card_node) {
    Resolution resolution;
    // O_NONBLOCK keeps the open from waiting, and O_CLOEXEC keeps the descriptor from leaking into
    // programs started later.
    const int fd = ::open(card_node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return resolution;
    drm::CardResources counts{};
    // The first call has all pointers at zero, so it only reports counts. The count is bounded to
    // at most 64 before it sizes the buffer.
    if (drm::control(fd, drm::kGetResources, &counts) == 0 && counts.count_crtcs > 0 && counts.count_crtcs <= 64) {
        std::vector<uint32_t> crtc_ids(counts.count_crtcs);
        // A fresh record with only the CRTC pointer and count set, so the kernel copies CRTC ids
        // and nothing else.
        drm::CardResources ids{};
        ids.crtc_id_ptr = reinterpret_cast<uintptr_t>(crtc_ids.data());
        ids.count_crtcs = static_cast<uint32_t>(crtc_ids.size());
        if (drm::control(fd, drm::kGetResources, &ids) == 0) {
            // The kernel rewrites count_crtcs with the current count, which can differ from the
            // first call's, so only entries both sides agree on are read.
            const size_t n = std::min<size_t>(ids.count_crtcs, crtc_ids.size());
            for (size_t i = 0; i < n; ++i) {
                drm::Crtc crtc{};
                crtc.crtc_id = crtc_ids[i];
                // The first CRTC with a valid, non-zero mode wins. With ids {41, 42} and only 42
                // driving a screen at 1920x1080, the result is {1920, 1080}.
                if (drm::control(fd, drm::kGetCrtc, &crtc) == 0 && crtc.mode_valid != 0 && crtc.mode.hdisplay != 0 &&
                    crtc.mode.vdisplay != 0) {
                    resolution = {crtc.mode.hdisplay, crtc.mode.vdisplay};
                    break;
                }
            }
        }
    }
    ::close(fd);
    return resolution;
}

// The current mode of the first of the PCI device's DRM cards that reports one.
Resolution device_resolution(const fs::path& root, const fs::path& pci_device) {
    // The PCI device's sysfs "drm" folder lists its nodes, and only "card*" names are primary
    // nodes that can be opened under /dev/dri.
    for (const std::string& name : entry_names(pci_device / "drm")) {
        if (!name.starts_with("card")) continue;
        const Resolution r = current_resolution(under(root, "/dev/dri") / name);
        // A zero width means that card had no active mode, so the next card is tried.
        if (r.width != 0) return r;
    }
    return {};
}

// Matches libpci's printf-style message callback so its warnings and debug text are dropped
// instead of printed.
void ignore_message(char*, ...) {}

// Display controllers (PCI class 0x03) with vendor and device names from the PCI name list.
void probe_video(const fs::path& root, json& reply) {
    // Nothing is added when the PCI device folder is missing. Otherwise "gpu" is always set,
    // possibly empty.
    const fs::path devices = under(root, "/sys/bus/pci/devices");
    std::error_code ec;
    if (!fs::is_directory(devices, ec)) return;
    pci_access* pci = pci_alloc();
    pci->warning = ignore_message;
    pci->debug = ignore_message;
    pci->id_lookup_mode = PCI_LOOKUP_NO_HWDB;  // the name list only: no user cache, no network, no udev
    json gpus = json::array();
    for (const std::string& name : entry_names(devices)) {
        const fs::path device = devices / name;
        // sysfs gives these as hex text such as "0x030000", hence base 16.
        const auto klass = read_number(device / "class", 16);
        const auto vendor = read_number(device / "vendor", 16);
        const auto product = read_number(device / "device", 16);
        // The class value's top byte is the base class: 0x030000 and 0x038000 give 0x03 and are
        // kept, while 0x020000 gives 0x02 and is skipped.
        if (!klass || (*klass >> 16) != 0x03 || !vendor || !product) continue;
        json gpu = json::object();
        char buffer[256];
        // PCI vendor and device ids are 16 bits wide, so the parsed values are masked to that
        // range before lookup.
        const int vendor_id = static_cast<int>(*vendor & 0xFFFF);
        const int device_id = static_cast<int>(*product & 0xFFFF);
        // pci_lookup_name writes into `buffer` and returns its text, or null on failure. The same
        // buffer is reused for the vendor lookup because the name is copied first.
        if (const char* text = pci_lookup_name(pci, buffer, sizeof buffer, PCI_LOOKUP_DEVICE, vendor_id, device_id)) {
            gpu["Name"] = lossy_utf8(text);
        }
        // With PCI_LOOKUP_NO_NUMBERS, a vendor missing from the list yields null, so
        // AdapterCompatibility is left out rather than showing a number.
        if (const char* text = pci_lookup_name(pci, buffer, sizeof buffer, PCI_LOOKUP_VENDOR | PCI_LOOKUP_NO_NUMBERS,
                                               vendor_id)) {
            gpu["AdapterCompatibility"] = lossy_utf8(text);
        }
        // Both resolution fields are always written, as zeros when no card of this device reports
        // a mode.
        const Resolution resolution = device_resolution(root, device);
        gpu["CurrentHorizontalResolution"] = resolution.width;
        gpu["CurrentVerticalResolution"] = resolution.height;
        gpus.push_back(std::move(gpu));
    }
    // Frees the access state and the loaded name list; `pci` is not used after this.
    pci_cleanup(pci);
    reply["gpu"] = std::move(gpus);
}

// The text strings that follow the formatted part of an SMBIOS structure, numbered from 1.
std::string smbios_string(std::string_view entry, size_t formatted_length, uint8_t number) {
    // String number 0 means "no string". A formatted length beyond the entry means there is no
    // string area to search.
    if (number == 0 || formatted_length > entry.size()) return {};
    std::string_view strings = entry.substr(formatted_length);
    // Strings are NUL-terminated and numbered from 1. With "Samsung\0M378A1K43\0\0" after the
    // formatted part, number 2 gives "M378A1K43".
    for (uint8_t i = 1; !strings.empty(); ++i) {
        const size_t end = strings.find('\0');
        const std::string_view text = strings.substr(0, end);
        if (text.empty()) break;  // the double NUL that closes the list
        if (i == number) return lossy_utf8(trim_white_space(text));
        // A last string without its NUL ends the search once it is passed, since there is nothing
        // after it.
        if (end == std::string_view::npos) break;
        strings.remove_prefix(end + 1);
    }
    return {};
}

uint64_t little_endian(std::string_view bytes, size_t offset, size_t width) {
    uint64_t value = 0;
    // Byte offset+i is weighted by 256^i, so bytes 0x00 0x40 give 0x4000. Callers check that
    // offset+width lies within `bytes`.
    for (size_t i = 0; i < width; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[offset + i])} << (8 * i);
    return value;
}

// Installed memory modules from the SMBIOS memory-device tables (type 17), where the system lets the
// caller read them (usually only an administrator); an empty list otherwise.
void probe_memory_modules(const fs::path& root, json& reply) {
    // If this folder can't be read, "ram" is an empty array.
    const fs::path entries = under(root, "/sys/firmware/dmi/entries");
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const std::string& name : entry_names(entries)) {
        if (!name.starts_with("17-")) continue;
        // Entries are named "17-<n>". The number is parsed so the sort orders "17-2" before
        // "17-10", which a text sort would not.
        if (const auto index = to_number(std::string_view(name).substr(3))) found.emplace_back(*index, name);
    }
    std::sort(found.begin(), found.end());
    json modules = json::array();
    for (const auto& [index, name] : found) {
        const auto raw = read_whole_file(entries / name / "raw");
        // 0x1B bytes cover every fixed offset read below except the extended fields, which are
        // checked against `length` separately. The first byte must be structure type 17.
        if (!raw || raw->size() < 0x1B || static_cast<uint8_t>((*raw)[0]) != 17) continue;
        const std::string_view entry = *raw;
        // The second byte is the formatted length. The strings follow it, so it must lie within
        // the bytes read.
        const size_t length = static_cast<uint8_t>(entry[1]);
        if (length < 0x1B || length > entry.size()) continue;
        const uint64_t size_field = little_endian(entry, 0x0C, 2);
        if (size_field == 0 || size_field == 0xFFFF) continue;  // empty slot, or a size the firmware does not know
        uint64_t capacity = 0;
        // 0x7FFF says the size is in the 32-bit extended field at 0x1C, in megabytes with the top
        // bit masked off. This needs a formatted part of at least 0x20 bytes; otherwise the branch
        // below reads 0x7FFF as 32767 MB.
        if (size_field == 0x7FFF && length >= 0x20) {
            capacity = (little_endian(entry, 0x1C, 4) & 0x7FFFFFFF) << 20;
        } else {
            // Bit 15 selects the unit: clear means megabytes, set means kilobytes. 0x2000 gives
            // 8192 << 20 = 8589934592 bytes, and 0x8200 gives 512 << 10 = 524288 bytes.
            capacity = (size_field & 0x7FFF) << ((size_field & 0x8000) ? 10 : 20);
        }
        // 0xFFFF sends the speed to the 32-bit extended field at 0x54, present only in entries at
        // least 0x58 bytes long. Otherwise the speed is 0.
        uint64_t speed = little_endian(entry, 0x15, 2);
        if (speed == 0xFFFF) speed = length >= 0x58 ? little_endian(entry, 0x54, 4) : 0;
        json module = json::object();
        // Offsets 0x17 and 0x1A hold string numbers, not text. A number of 0 or one past the end
        // of the list gives an empty string.
        module["Manufacturer"] = smbios_string(entry, length, static_cast<uint8_t>(entry[0x17]));
        module["PartNumber"] = smbios_string(entry, length, static_cast<uint8_t>(entry[0x1A]));
        module["Capacity"] = capacity;
        module["Speed"] = speed;
        modules.push_back(std::move(module));
    }
    reply["ram"] = std::move(modules);
}

bool is_virtual_disk(const fs::path& root, const std::string& name) {
    // Name prefixes exclude the common virtual and removable kinds without touching the file
    // system.
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "sr", "fd"}) {
        if (name.starts_with(prefix)) return true;
    }
    std::error_code ec;
    // /sys/block entries are links into the device tree. Ones that resolve under /devices/virtual/
    // are virtual, and a link that can't be resolved counts as a real disk.
    const fs::path target = fs::canonical(under(root, "/sys/block") / name, ec);
    return !ec && target.string().find("/devices/virtual/") != std::string::npos;
}

// Whole disks of /sys/block, without loop, RAM, compressed-RAM, device-mapper, optical and other
// virtual devices.
void probe_disks(const fs::path& root, json& reply) {
    // Nothing is added when /sys/block is missing. Otherwise "disk" is always set, and a disk with
    // no readable model or size is still listed as an empty object.
    const fs::path block = under(root, "/sys/block");
    std::error_code ec;
    if (!fs::is_directory(block, ec)) return;
    json disks = json::array();
    for (const std::string& name : entry_names(block)) {
        if (is_virtual_disk(root, name)) continue;
        json disk = json::object();
        const auto model = read_value(block / name / "device" / "model");
        const auto vendor = read_value(block / name / "device" / "vendor");
        if (model && !model->empty()) {
            // ATA disks name their maker in the model; other buses give it apart ("SanDisk", "Cruzer").
            const bool separate_vendor = vendor && !vendor->empty() && *vendor != "ATA" && !vendor->starts_with("0x");
            disk["Model"] = separate_vendor ? *vendor + " " + *model : *model;
        }
        // The size file counts 512-byte units whatever the disk's own sector size: 1953525168
        // gives 1000204886016 bytes.
        if (const auto sectors = read_number(block / name / "size")) disk["Size"] = *sectors * 512;
        disks.push_back(std::move(disk));
    }
    reply["disk"] = std::move(disks);
}

// A field of /proc/self/mounts with its octal escapes (\040 for a blank) decoded.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs a backslash and three octal digits ("\\040" gives a blank). A backslash with fewer
        // than three characters after it, or non-octal ones, is copied as is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool is_local_disk_source(std::string_view source) {
    if (!source.starts_with("/dev/")) return false;
    // Only sources under /dev/ count. Loop, RAM, compressed-RAM, optical and floppy devices are
    // excluded.
    for (const char* prefix : {"/dev/loop", "/dev/ram", "/dev/zram", "/dev/sr", "/dev/fd"}) {
        if (source.starts_with(prefix)) return false;
    }
    return true;
}

// Mounted file systems on local block devices, one per device (its first mount point), measured with statvfs.
void probe_volumes(const fs::path& root, json& reply) {
    // /proc/self/mounts is read first, with /proc/mounts as the fallback. If neither can be read,
    // "vol" is left out.
    auto content = read_whole_file(under(root, "/proc/self/mounts"));
    if (!content) content = read_whole_file(under(root, "/proc/mounts"));
    if (!content) return;
    json volumes = json::array();
    std::vector<std::string> seen;
    for (const std::string_view line : split_lines(*content, CarriageReturns::Kept)) {
        // Fields are split on single blanks; blanks inside paths are escaped as "\\040", so they
        // never split a field.
        const size_t first_blank = line.find(' ');
        if (first_blank == std::string_view::npos) continue;
        const size_t second_blank = line.find(' ', first_blank + 1);
        const std::string source = unescape_mount_field(line.substr(0, first_blank));
        // When a line has no second blank, the length wraps to a huge value and substr clamps it,
        // so the target is the rest of the line.
        const std::string target = unescape_mount_field(line.substr(first_blank + 1, second_blank - first_blank - 1));
        if (!is_local_disk_source(source) || target.empty() || target.front() != '/') continue;
        // A device mounted at several places is reported once, at the first mount point in the
        // file that statvfs can measure.
        if (std::find(seen.begin(), seen.end(), source) != seen.end()) continue;
        struct statvfs info {};
        // A failing statvfs or a file system reporting zero blocks is skipped. The source is
        // recorded only after a success, so a later mount point of the same device can still be
        // used.
        if (::statvfs(under(root, target).c_str(), &info) != 0 || info.f_blocks == 0) continue;
        seen.push_back(source);
        json volume = json::object();
        volume["DeviceID"] = lossy_utf8(target);
        volume["Size"] = uint64_t{info.f_blocks} * info.f_frsize;
        // Both sizes are in f_frsize units. FreeSpace uses f_bavail, the blocks available to an
        // unprivileged user, which can be smaller than f_bfree.
        volume["FreeSpace"] = uint64_t{info.f_bavail} * info.f_frsize;
        volumes.push_back(std::move(volume));
    }
    reply["vol"] = std::move(volumes);
}

void probe_batteries(const fs::path& root, json& reply) {
    const fs::path supplies = under(root, "/sys/class/power_supply");
    std::error_code ec;
    if (!fs::is_directory(supplies, ec)) return;
    json batteries = json::array();
    for (const std::string& name : entry_names(supplies)) {
        // Only supplies named "BAT*" count. Mains adapters and other supplies are skipped.
        if (!name.starts_with("BAT")) continue;
        json battery = json::object();
        if (auto model = read_value(supplies / name / "model_name")) battery["Name"] = *model;
        // The kernel's "capacity" file holds the charge as a whole percentage.
        if (auto capacity = read_number(supplies / name / "capacity")) battery["EstimatedChargeRemaining"] = *capacity;
        batteries.push_back(std::move(battery));
    }
    // Once the supply folder exists, "bat" is always set, possibly empty, and each battery object
    // may lack either field.
    reply["bat"] = std::move(batteries);
}

}  // namespace

std::string probe_hardware_reply(const fs::path& root) {
    json reply = json::object();
    // Read once and shared, so the total and free memory come from the same snapshot.
    const auto meminfo = read_meminfo(root);
    probe_computer(root, meminfo, reply);
    probe_system(root, meminfo, reply);
    probe_processors(root, reply);
    probe_video(root, reply);
    probe_memory_modules(root, reply);
    probe_disks(root, reply);
    probe_volumes(root, reply);
    probe_batteries(root, reply);
    // Compact output (-1 indent). The replace handler puts U+FFFD in place of invalid UTF-8
    // instead of throwing, so a bad byte can't lose the whole reply.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string probe_hardware_reply() { return probe_hardware_reply("/"); }

std::string system_maker(const fs::path& root) {
    if (const auto release = read_os_release(root)) {
        const auto it = release->find("NAME");
        // An empty NAME counts as missing. Without os-release or NAME, the result is "Linux".
        if (it != release->end() && !it->second.empty()) return it->second;
    }
    return "Linux";
}

std::string system_maker() { return system_maker("/"); }

}  // namespace kovalith
