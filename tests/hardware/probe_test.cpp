// The Linux hardware probe, on a small fake system tree and once on the real machine.
#include "hardware/hardware_query.h"
#include "platform/hardware_probe.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace kovalith {

// gtest finds this PrintTo by argument-dependent lookup, so failing row comparisons print
// HwComponent fields instead of raw bytes.
void PrintTo(const HwComponent& c, std::ostream* os);  // in reply_test.cpp

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// An SMBIOS memory-device structure (type 17, 0x28 bytes formatted) followed by its strings.
std::string memory_device(uint16_t size_field, uint32_t extended_mib, uint16_t speed, const std::string& strings) {
    // Formatted area of 0x28 bytes: byte 0 is the type, byte 1 the length, and the bytes at 0x10,
    // 0x17 and 0x1A are 1-based indexes into the strings that follow.
    std::string raw(0x28, '\0');
    raw[0] = 17;
    raw[1] = 0x28;
    // Multi-byte fields are written low byte first. The size field is in MiB: 8192 becomes a
    // Capacity of 8589934592.
    raw[0x0C] = static_cast<char>(size_field & 0xFF);
    raw[0x0D] = static_cast<char>(size_field >> 8);
    raw[0x10] = 1;  // device locator
    raw[0x15] = static_cast<char>(speed & 0xFF);
    raw[0x16] = static_cast<char>(speed >> 8);
    raw[0x17] = 2;  // manufacturer
    raw[0x1A] = 3;  // part number
    // The extended size is used when the size field is 0x7FFF: 65536 MiB becomes 68719476736.
    for (int i = 0; i < 4; ++i) raw[0x1C + i] = static_cast<char>((extended_mib >> (8 * i)) & 0xFF);
    // The final NUL closes the string set that follows the formatted area.
    return raw + strings + std::string(1, '\0');
}

// Mirrors the /proc, /sys, /etc and /dev paths under root, so probe_hardware_reply(root) reads
// only this tree.
void lay_out_fake_system(const fs::path& root) {
    using test::write_file;
    // MemTotal 16384000 kB is expected as 16777216000 bytes, while MemAvailable passes through as
    // FreePhysicalMemory in kB.
    write_file(root / "proc/meminfo",
               "MemTotal:       16384000 kB\nMemFree:         1000000 kB\nMemAvailable:    8192000 kB\n");
    std::string cpuinfo;
    // Eight processors fall into two packages (cpu/4) with different model names. Core ids
    // alternate between 0 and 1, so each package is expected as one cpu entry with 2 cores and 4
    // logical processors.
    for (int cpu = 0; cpu < 8; ++cpu) {
        const int package = cpu / 4;
        cpuinfo += "processor\t: " + std::to_string(cpu) + "\nvendor_id\t: GenuineIntel\n" +
                   "model name\t: Intel(R) Xeon(R) CPU E5-2680 v" + std::to_string(package + 3) + "\n" +
                   "physical id\t: " + std::to_string(package) + "\ncore id\t\t: " + std::to_string(cpu % 2) +
                   "\ncpu cores\t: 2\nsiblings\t: 4\n\n";
    }
    write_file(root / "proc/cpuinfo", cpuinfo);
    // The comment line is skipped, and the single-quoted PRETTY_NAME becomes the caption without
    // its quotes.
    write_file(root / "etc/os-release",
               "# comment\nNAME=\"Debian GNU/Linux\"\nPRETTY_NAME='Debian GNU/Linux 12 (bookworm)'\nID=debian\n");
    write_file(root / "sys/class/dmi/id/sys_vendor", "LENOVO\n");
    write_file(root / "sys/class/dmi/id/product_name", "20XW\n");

    const fs::path pci = root / "sys/bus/pci/devices";
    auto pci_device = [&](const char* slot, const char* klass, const char* vendor, const char* device) {
        write_file(pci / slot / "class", std::string(klass) + "\n");
        write_file(pci / slot / "vendor", std::string(vendor) + "\n");
        write_file(pci / slot / "device", std::string(device) + "\n");
    };
    // Vendor 0x8086 and 0x10de are matched to names; classes starting 0x03 are display
    // controllers.
    pci_device("0000:00:02.0", "0x030000", "0x8086", "0x3e92");
    // A card node that is no display device: its mode cannot be read, the resolution stays 0.
    fs::create_directories(pci / "0000:00:02.0/drm/card0");
    fs::create_directories(pci / "0000:00:02.0/drm/renderD128");
    // An empty regular file stands in for the card node.
    write_file(root / "dev/dri/card0", "");
    pci_device("0000:00:1f.6", "0x020000", "0x8086", "0x15bc");  // network controller: not a display
    pci_device("0000:01:00.0", "0x030200", "0x10de", "0x2504");
    pci_device("0000:02:00.0", "0x038000", "0xf00d", "0x1234");  // not in the name list

    const fs::path dmi = root / "sys/firmware/dmi/entries";
    // Trailing blanks in the part number are expected to be trimmed.
    write_file(dmi / "17-0/raw", memory_device(8192, 0, 3200, std::string("DIMM A1\0Kingston\0KF432C16BB/8   \0", 34)));
    write_file(dmi / "17-1/raw", memory_device(0, 0, 0, std::string("DIMM A2\0", 8)));  // empty slot
    // Speed 0xFFFF is expected to come out as Speed 0.
    write_file(dmi / "17-10/raw",
               memory_device(0x7FFF, 65536, 0xFFFF, std::string("DIMM B1\0" "80CE000080CE\0M393\0", 26)));
    // A type 16 entry, which the probe is expected to skip.
    write_file(dmi / "16-0/raw", std::string("\x10\x17", 2) + std::string(0x15, '\0'));  // another table

    const fs::path block = root / "sys/block";
    // Sizes are in 512-byte sectors: 1953525168 gives 1000204886016 bytes, and 60062500 gives
    // 30752000000.
    write_file(block / "sda/size", "1953525168\n");
    write_file(block / "sda/device/model", "WDC WD10EZEX-08WN4A0\n");
    // The padded "ATA" vendor is not expected in the model, but "SanDisk" is prefixed to "Cruzer
    // Blade".
    write_file(block / "sda/device/vendor", "ATA     \n");
    write_file(block / "sdb/size", "60062500\n");
    write_file(block / "sdb/device/model", "Cruzer Blade    \n");
    write_file(block / "sdb/device/vendor", "SanDisk \n");
    write_file(block / "nvme0n1/size", "1953525168\n");
    write_file(block / "nvme0n1/device/model", "Samsung SSD 980 PRO 1TB                 \n");
    // None of these devices, nor md0 below, may appear in the disk list.
    for (const char* skipped : {"loop0", "zram0", "ram0", "dm-0", "sr0"}) write_file(block / skipped / "size", "8\n");
    write_file(root / "sys/devices/virtual/block/md0/size", "16\n");
    fs::create_directory_symlink("../devices/virtual/block/md0", block / "md0");

    fs::create_directories(root / "mnt/my data");
    fs::create_directories(root / "boot");
    // Expected volumes are only "/" and "/mnt/my data" (\040 decoded to a space): pseudo
    // filesystems, the loop device, the missing /not-there and the second mount of /dev/sda1 are
    // all left out.
    write_file(root / "proc/self/mounts",
               "sysfs /sys sysfs rw 0 0\n"
               "/dev/sda1 / ext4 rw,relatime 0 0\n"
               "tmpfs /tmp tmpfs rw 0 0\n"
               "/dev/loop0 /boot squashfs ro 0 0\n"
               "/dev/nvme0n1p1 /mnt/my\\040data ext4 rw 0 0\n"
               "/dev/sda1 /boot ext4 rw 0 0\n"
               "/dev/sdb1 /not-there vfat rw 0 0\n");

    write_file(root / "sys/class/power_supply/BAT0/model_name", "DELL 7FJ9225\n");
    write_file(root / "sys/class/power_supply/BAT0/capacity", "87\n");
    // AC has no model or capacity, so only BAT0 is expected as a battery.
    write_file(root / "sys/class/power_supply/AC/online", "1\n");
}

TEST(HardwareProbe, ReadsAFakeSystemTree) {
    test::TempDir root;
    lay_out_fake_system(root.path);
    const json reply = json::parse(probe_hardware_reply(root.path));

    EXPECT_EQ(reply["cs"], json::parse(R"({"Manufacturer":"LENOVO","Model":"20XW","TotalPhysicalMemory":16777216000})"));
    // The caption comes from PRETTY_NAME and the free memory stays in kB.
    EXPECT_EQ(reply["os"], json::parse(R"j({"Caption":"Debian GNU/Linux 12 (bookworm)","FreePhysicalMemory":8192000})j"));
    EXPECT_EQ(reply["cpu"], json::parse(R"j([
        {"Name":"Intel(R) Xeon(R) CPU E5-2680 v3","Manufacturer":"GenuineIntel","NumberOfCores":2,"NumberOfLogicalProcessors":4},
        {"Name":"Intel(R) Xeon(R) CPU E5-2680 v4","Manufacturer":"GenuineIntel","NumberOfCores":2,"NumberOfLogicalProcessors":4}])j"));
    EXPECT_EQ(reply["gpu"], json::parse(R"j([
        {"Name":"CoffeeLake-S GT2 [UHD Graphics 630]","AdapterCompatibility":"Intel Corporation",
         "CurrentHorizontalResolution":0,"CurrentVerticalResolution":0},
        {"Name":"GA106 [GeForce RTX 3060 Lite Hash Rate]","AdapterCompatibility":"NVIDIA Corporation",
         "CurrentHorizontalResolution":0,"CurrentVerticalResolution":0},
        {"Name":"Device 1234","CurrentHorizontalResolution":0,"CurrentVerticalResolution":0}])j"));
    EXPECT_EQ(reply["ram"], json::parse(R"([
        {"Manufacturer":"Kingston","PartNumber":"KF432C16BB/8","Capacity":8589934592,"Speed":3200},
        {"Manufacturer":"80CE000080CE","PartNumber":"M393","Capacity":68719476736,"Speed":0}])"));
    // Disks are expected in block-directory name order: nvme0n1, sda, sdb.
    EXPECT_EQ(reply["disk"], json::parse(R"([
        {"Model":"Samsung SSD 980 PRO 1TB","Size":1000204886016},
        {"Model":"WDC WD10EZEX-08WN4A0","Size":1000204886016},
        {"Model":"SanDisk Cruzer Blade","Size":30752000000}])"));
    // Volume sizes come from the real filesystem under the temporary tree, so only their relations
    // are checked.
    ASSERT_TRUE(reply["vol"].is_array());
    ASSERT_EQ(reply["vol"].size(), 2u) << reply["vol"].dump();
    EXPECT_EQ(reply["vol"][0]["DeviceID"], "/");
    EXPECT_EQ(reply["vol"][1]["DeviceID"], "/mnt/my data");
    for (const json& vol : reply["vol"]) {
        EXPECT_GT(vol["Size"].get<uint64_t>(), 0u);
        EXPECT_LE(vol["FreeSpace"].get<uint64_t>(), vol["Size"].get<uint64_t>());
    }
    EXPECT_EQ(reply["bat"], json::parse(R"([{"Name":"DELL 7FJ9225","EstimatedChargeRemaining":87}])"));
    // The maker comes from NAME, not PRETTY_NAME.
    EXPECT_EQ(system_maker(root.path), "Debian GNU/Linux");

    // The same reply through the parser gives the rows.
    const auto rows = hardware_from_output(probe_hardware_reply(root.path), system_maker(root.path));
    // Two system rows, two processors, one memory row, three video, three storage, two volumes and
    // one battery make 14.
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0], (HwComponent{kKindComputer, "Lenovo", "LENOVO 20XW", ""}));
    EXPECT_EQ(rows[1], (HwComponent{kKindSystem, "Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", ""}));
    EXPECT_EQ(rows[2], (HwComponent{kKindProcessor, "Intel", "Intel(R) Xeon(R) CPU E5-2680 v3", "2 çekirdek / 4 iş parçacığı"}));
    // 16777216000 bytes is 15.6 GB. Used memory is MemTotal minus MemAvailable, 8192000 kB or 7.8
    // GB; speed, part number and brand come from the first module.
    EXPECT_EQ(rows[4], (HwComponent{kKindMemory, "Kingston", "15.6 GB",
                                    "7.8 GB kullanımda / 15.6 GB · 2 modül, 3200 MHz KF432C16BB/8"}));
    EXPECT_EQ(rows[5].brand, "Intel");
    EXPECT_EQ(rows[6].brand, "NVIDIA");
    EXPECT_EQ(rows[7], (HwComponent{kKindVideo, "", "Device 1234", ""}));
    // 1000204886016 / 2^30 is 931.5.
    EXPECT_EQ(rows[9], (HwComponent{kKindStorage, "Western Digital", "WDC WD10EZEX-08WN4A0", "931.5 GB"}));
    EXPECT_EQ(rows[10].brand, "SanDisk");
    EXPECT_EQ(rows[13], (HwComponent{kKindBattery, "Dell", "DELL 7FJ9225", "%87 şarj"}));
}

TEST(HardwareProbe, LeavesOutWhatCannotBeRead) {
    test::TempDir root;
    const json reply = json::parse(probe_hardware_reply(root.path));
    // An empty tree still yields an empty ram list, and that still produces one memory row of 0 B.
    EXPECT_EQ(reply, json::parse(R"({"ram":[]})")) << "memory modules that cannot be read are an empty list";
    EXPECT_EQ(system_maker(root.path), "Linux");
    EXPECT_EQ(hardware_from_output(reply.dump(), "Linux"),
              (std::vector<HwComponent>{{kKindMemory, "", "0 B", "0 B kullanımda / 0 B"}}));

    // A processor list without package numbers is one package; os-release from /usr/lib, without
    // PRETTY_NAME, names the system "Linux"; a DMI vendor alone still makes a computer object.
    test::write_file(root / "proc/cpuinfo",
                     "processor\t: 0\nmodel name\t: ARMv8 Processor\n\nprocessor\t: 1\nmodel name\t: ARMv8 Processor\n");
    // Read because etc/os-release is absent; lacking PRETTY_NAME and NAME, both caption and maker
    // fall back to "Linux".
    test::write_file(root / "usr/lib/os-release", "ID=custom\n");
    test::write_file(root / "sys/class/dmi/id/sys_vendor", "QEMU\n");
    const json partial = json::parse(probe_hardware_reply(root.path));
    EXPECT_EQ(partial["cpu"], json::parse(R"([{"Name":"ARMv8 Processor","NumberOfCores":2,"NumberOfLogicalProcessors":2}])"));
    EXPECT_EQ(partial["os"], json::parse(R"({"Caption":"Linux"})"));
    EXPECT_EQ(partial["cs"], json::parse(R"({"Manufacturer":"QEMU"})"));
    EXPECT_EQ(system_maker(root.path), "Linux");
}

TEST(HardwareProbe, NamesThatAreNotUtf8StayReadable) {
    test::TempDir root;
    test::write_file(root / "sys/class/dmi/id/product_name", "Model\xff\n");
    // The escaped quote is unescaped, and the truncated \xc3 sequence becomes U+FFFD like the \xff
    // above.
    test::write_file(root / "etc/os-release", "NAME=\"Dist\\\"ro\xc3\"\n");
    const json reply = json::parse(probe_hardware_reply(root.path));
    EXPECT_EQ(reply["cs"]["Model"], "Model\xEF\xBF\xBD");
    EXPECT_EQ(system_maker(root.path), "Dist\"ro\xEF\xBF\xBD");
}

TEST(HardwareProbe, ConcurrentProbesAgree) {
    test::TempDir root;
    lay_out_fake_system(root.path);
    json replies[4];
    std::vector<std::thread> threads;
    for (auto& reply : replies) {
        // Each thread writes only its own element of replies, and all are joined before any
        // comparison.
        threads.emplace_back([&reply, &root] {
            reply = json::parse(probe_hardware_reply(root.path));
            reply.erase("vol");  // the free space of the real disk below the fake tree moves meanwhile
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& reply : replies) EXPECT_EQ(reply, replies[0]);
    // Guards against all four replies agreeing on an empty or partial GPU list.
    EXPECT_EQ(replies[0]["gpu"].size(), 3u);
}

TEST(HardwareProbe, RealMachineHasAMemoryRow) {
    // Runs against the host's real files, so only properties every Linux machine should meet are
    // checked.
    const auto rows = query_hardware();
    ASSERT_FALSE(rows.empty());
    size_t memory_rows = 0;
    for (const auto& row : rows) {
        if (std::string_view(row.kind) == kKindMemory) {
            ++memory_rows;
            EXPECT_NE(row.name, "0 B") << "the machine's memory size is readable";
        }
    }
    EXPECT_EQ(memory_rows, 1u);
}

}  // namespace
}  // namespace kovalith
