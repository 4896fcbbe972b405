// The hardware reply parser: list shapes, field reading and the rows with their detail texts.
#include "hardware/hardware_query.h"

#include <gtest/gtest.h>

namespace kovalith {

// Shows a row in failure messages.
void PrintTo(const HwComponent& c, std::ostream* os) {
    *os << "{" << c.kind << " | " << c.brand << " | " << c.name << " | " << c.detail << "}";
}

namespace {

using nlohmann::json;

// The memory row that a reply gives even when nothing in it is read. With no total and no free
// memory, both sizes format as "0 B" and the brand stays empty. The expected lists below put it
// after the computer, system and processor rows and before the video row.
const HwComponent kEmptyMemoryRow{kKindMemory, "", "0 B", "0 B kullanımda / 0 B"};

// Parses with "Microsoft" as the system maker text. Any system row therefore takes that text as
// its brand, as RowOrderAndSystemMaker shows.
std::vector<HwComponent> rows_of(const char* reply_text) {
    return hardware_from_output(reply_text, "Microsoft");
}

// Compares each row's kind by its text through std::string_view, so `kind` may be any of the kK
// constants passed in.
std::vector<HwComponent> rows_of_kind(const std::vector<HwComponent>& rows, const char* kind) {
    std::vector<HwComponent> out;
    for (const auto& row : rows) {
        if (std::string_view(row.kind) == kind) out.push_back(row);
    }
    return out;
}

// With only "cs" and "os", the computer row's name is maker and model joined by one space, and its
// brand is recognised from the all-caps "LENOVO". The memory row is still appended.
TEST(HardwareReply, ComputerAndSystemOnly) {
    const auto rows = rows_of(R"({"cs":{"Manufacturer":"LENOVO","Model":"20XW"},
                                  "os":{"Caption":"Microsoft Windows 11 Pro"}})");
    const std::vector<HwComponent> expected = {
        {kKindComputer, "Lenovo", "LENOVO 20XW", ""},
        {kKindSystem, "Microsoft", "Microsoft Windows 11 Pro", ""},
        kEmptyMemoryRow,
    };
    EXPECT_EQ(rows, expected);
}

TEST(HardwareReply, BrokenOutputGivesTheEmptyMemoryRowAlone) {
    // None of these is a single well-formed JSON object: the list holds empty, whitespace,
    // truncated, null, array, string and number replies, plus an object followed by trailing text.
    // Each reply is dropped whole.
    for (const char* output : {"", "not json", "{\"cs\":", "   ", "null", "[1,2]", "\"text\"", "42",
                               "{\"cs\": {\"Model\": \"x\"}} trailing"}) {
        EXPECT_EQ(rows_of(output), std::vector<HwComponent>{kEmptyMemoryRow}) << output;
    }
    // Ill-formed UTF-8 inside a string is replaced, not a reason to drop the reply.
    const auto rows = rows_of("{\"os\":{\"Caption\":\"Win\xff\"}}");
    // The system row and the memory row.
    ASSERT_EQ(rows.size(), 2u);
    // The lone 0xFF byte reads as U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(rows[0].name, "Win\xEF\xBF\xBD");
}

// A reply nested 100,000 levels deep is read like any other: no copy or walk of it runs out of stack,
// and a field holding such a value reads as empty.
TEST(HardwareReply, AVeryDeepReplyIsReadWithoutRunningOutOfStack) {
    const std::string deep_list = std::string(100000, '[') + std::string(100000, ']');
    std::string deep_object;
    for (int i = 0; i < 100000; ++i) deep_object += "{\"a\":";
    deep_object += "1" + std::string(100000, '}');
    // Manufacturer holds the 100,000-deep object and "cpu" holds the 100,000-deep list.
    const std::string reply = R"({"cs":{"Manufacturer":)" + deep_object + R"(,"Model":"X1"},"cpu":)" + deep_list + "}";
    const auto rows = hardware_from_output(reply, "Microsoft");
    // The Manufacturer that is not a string reads as empty, so the name is the model alone. The
    // deep list is one item, an inner list, which reads as a processor with no fields and zero
    // counts.
    const std::vector<HwComponent> expected = {
        {kKindComputer, "", "X1", ""},
        {kKindProcessor, "", "", "0 çekirdek / 0 iş parçacığı"},
        kEmptyMemoryRow,
    };
    EXPECT_EQ(rows, expected);
}

TEST(HardwareReply, ListShapes) {
    struct Case {
        const char* cpu;
        size_t rows;
    };
    // A bare object is one item. An object with a "value" array unwraps to its elements, and
    // "Count" is ignored. null and [] give none. Any other value, including {"value":5},
    // {"value":{...}}, a string, a number or true, counts as one item.
    const Case cases[] = {
        {R"({"Name":"A"})", 1},
        {R"({"value":[{"Name":"A"},{"Name":"B"}],"Count":2})", 2},
        {"null", 0},
        {"[]", 0},
        {R"([{"Name":"A"},{"Name":"B"},{"Name":"C"}])", 3},
        {R"({"value":5})", 1},
        {R"({"value":{"Name":"A"}})", 1},
        {R"("text")", 1},
        {"7", 1},
        {"true", 1},
    };
    for (const auto& c : cases) {
        const std::string reply = std::string(R"({"cpu":)") + c.cpu + "}";
        EXPECT_EQ(rows_of_kind(rows_of(reply.c_str()), kKindProcessor).size(), c.rows) << c.cpu;
    }
    const auto odd = rows_of_kind(rows_of(R"({"cpu":{"value":5}})"), kKindProcessor);
    ASSERT_EQ(odd.size(), 1u);
    // An item that is not an object reads every field as empty or zero.
    EXPECT_EQ(odd[0], (HwComponent{kKindProcessor, "", "", "0 çekirdek / 0 iş parçacığı"}));

    const json list = json::parse(R"({"value":[1,2],"Count":2})");
    // json_list hands back pointers into `list` itself, so `list` must outlive `items`.
    const auto items = json_list(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], &list["value"][0]) << "elements are references into the value";
}

TEST(HardwareReply, NumberReading) {
    struct Case {
        const char* value;
        uint64_t expected;
    };
    // Only unsigned integers that fit 64 bits are read, as a JSON number or as a string of decimal
    // digits with at most one leading "+" and any leading zeros. Everything else reads 0. That
    // covers 2^64 (one past UINT64_MAX), floats even when whole such as 8.0 or 8e0, signs other
    // than one "+", blanks, suffixes, hex and non-scalars. A real 0 cannot be told apart from a
    // failure.
    const Case cases[] = {
        {"8", 8},
        {"\"8\"", 8},
        {"\"+8\"", 8},
        {"\"0008\"", 8},
        {"18446744073709551615", UINT64_MAX},
        {"\"18446744073709551615\"", UINT64_MAX},
        {"18446744073709551616", 0},
        {"\"18446744073709551616\"", 0},
        {"\"99999999999999999999\"", 0},
        {"8.5", 0},
        {"8.0", 0},
        {"8e0", 0},
        {"-8", 0},
        {"-0", 0},
        {"\"-8\"", 0},
        {"\"\"", 0},
        {"\"+\"", 0},
        {"\"-\"", 0},
        {"\"++8\"", 0},
        {"\" 8\"", 0},
        {"\"8 \"", 0},
        {"\"8a\"", 0},
        {"\"0x10\"", 0},
        {"null", 0},
        {"true", 0},
        {"[8]", 0},
        {"{\"v\":8}", 0},
    };
    for (const auto& c : cases) {
        const json object = json::parse(std::string(R"({"n":)") + c.value + "}");
        EXPECT_EQ(json_number(object, "n"), c.expected) << c.value;
    }
    // A missing key reads 0 as well.
    EXPECT_EQ(json_number(json::object(), "n"), 0u);
    EXPECT_EQ(json_number(json(5), "n"), 0u) << "a key in a non-object reads as null";
}

TEST(HardwareReply, TextReading) {
    // json_text returns a string value verbatim, without trimming. Numbers, null, arrays, objects,
    // booleans, missing keys and a non-object holder all give "".
    const json object = json::parse(R"({"s":" Intel ","n":5,"z":null,"a":["x"],"o":{"x":1},"b":true})");
    EXPECT_EQ(json_text(object, "s"), " Intel ");
    for (const char* key : {"n", "z", "a", "o", "b", "missing"}) EXPECT_EQ(json_text(object, key), "") << key;
    EXPECT_EQ(json_text(json("s"), "s"), "");
    EXPECT_EQ(json_text(json(), "s"), "");
}

TEST(HardwareReply, ProcessorRows) {
    // The name is trimmed, and "GenuineIntel" is recognised as the brand "Intel". Cores come from
    // the string "8" and threads from the number 16. The unknown maker " Acme Chips " is trimmed
    // and used as the brand. The counts 8.5 and -8 read 0.
    const auto rows = rows_of_kind(rows_of(R"({"cpu":[
        {"Name":"  Intel(R) Core(TM) i7-10700 ","Manufacturer":"GenuineIntel","NumberOfCores":"8","NumberOfLogicalProcessors":16},
        {"Name":"Mystery","Manufacturer":" Acme Chips ","NumberOfCores":8.5,"NumberOfLogicalProcessors":-8}]})"),
                                   kKindProcessor);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (HwComponent{kKindProcessor, "Intel", "Intel(R) Core(TM) i7-10700", "8 çekirdek / 16 iş parçacığı"}));
    EXPECT_EQ(rows[1], (HwComponent{kKindProcessor, "Acme Chips", "Mystery", "0 çekirdek / 0 iş parçacığı"}));
}

TEST(HardwareReply, MemoryRow) {
    // Used is total minus free; free comes in kilobytes.
    auto rows = rows_of_kind(rows_of(R"({"cs":{"TotalPhysicalMemory":17179869184},
                                         "os":{"FreePhysicalMemory":8388608}})"),
                             kKindMemory);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (HwComponent{kKindMemory, "", "16.0 GB", "8.0 GB kullanımda / 16.0 GB"}));

    // Two modules: count, first module's speed and trimmed part number; brand from its maker.
    rows = rows_of_kind(rows_of(R"({"cs":{"TotalPhysicalMemory":"17179869184"},
        "os":{"FreePhysicalMemory":"4194304"},
        "ram":[{"Manufacturer":"Kingston","PartNumber":"  KF432C16BB/8  ","Speed":3200,"Capacity":8589934592},
               {"Manufacturer":"Samsung","PartNumber":"M378","Speed":2666}]})"),
                        kKindMemory);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (HwComponent{kKindMemory, "Kingston", "16.0 GB",
                                    "12.0 GB kullanımda / 16.0 GB · 2 modül, 3200 MHz KF432C16BB/8"}));

    // A JEDEC maker code names the brand; an empty part number leaves the trailing blank.
    rows = rows_of_kind(rows_of(R"({"ram":{"Manufacturer":"80CE","PartNumber":"   ","Speed":null}})"), kKindMemory);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (HwComponent{kKindMemory, "Samsung", "0 B", "0 B kullanımda / 0 B · 1 modül, 0 MHz "}));

    // Free above total gives 0 used, also where free in bytes would overflow 64 bits.
    for (const char* free_kib : {"17179869184", "18446744073709551615"}) {
        // Free of 17179869184 KiB is 16 TiB, far above the 1 GiB total. Free of UINT64_MAX KiB
        // overflows 64 bits once multiplied by 1024. In both cases used must come out 0 rather
        // than wrap around.
        const std::string reply = std::string(R"({"cs":{"TotalPhysicalMemory":1073741824},"os":{"FreePhysicalMemory":)") +
                                  free_kib + "}}";
        rows = rows_of_kind(rows_of(reply.c_str()), kKindMemory);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].detail, "0 B kullanımda / 1.0 GB") << free_kib;
    }
}

TEST(HardwareReply, VideoDiskVolumeAndBatteryRows) {
    // Values traced: 1000202273280 / 2^30 is 931.5 GB, and the non-numeric "x" size gives "0 B".
    // C: is 476.9 GB in size with 197.5 GB free, so 300000000000 bytes are used, shown as 279.4
    // GB. D: has free above size, so 0 B is used. A null vertical resolution leaves the video
    // detail empty. The battery brand "Dell" is recognised from "DELL" in the name.
    const auto rows = rows_of(R"j({
        "gpu":[{"Name":"NVIDIA GeForce RTX 3060","AdapterCompatibility":"NVIDIA","CurrentHorizontalResolution":2560,"CurrentVerticalResolution":1440},
               {"Name":"Microsoft Basic Display Adapter","AdapterCompatibility":"(Standard display types)","CurrentHorizontalResolution":1920,"CurrentVerticalResolution":null}],
        "disk":[{"Model":"WDC WD10EZEX-08WN4A0","Size":1000202273280},{"Model":"Generic Flash","Size":"x"}],
        "vol":[{"DeviceID":"C:","Size":512110190592,"FreeSpace":212110190592},{"DeviceID":"D:","Size":100,"FreeSpace":200}],
        "bat":{"Name":"DELL 7FJ9225","EstimatedChargeRemaining":87}})j");
    const std::vector<HwComponent> expected = {
        {kKindMemory, "", "0 B", "0 B kullanımda / 0 B"},
        {kKindVideo, "NVIDIA", "NVIDIA GeForce RTX 3060", "2560 x 1440"},
        {kKindVideo, "Microsoft", "Microsoft Basic Display Adapter", ""},
        {kKindStorage, "Western Digital", "WDC WD10EZEX-08WN4A0", "931.5 GB"},
        {kKindStorage, "", "Generic Flash", "0 B"},
        {kKindVolume, "", "C:", "279.4 GB dolu / 476.9 GB · 197.5 GB boş"},
        {kKindVolume, "", "D:", "0 B dolu / 100 B · 200 B boş"},
        {kKindBattery, "Dell", "DELL 7FJ9225", "%87 şarj"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(HardwareReply, RowOrderAndSystemMaker) {
    // The keys come in reverse order, yet the rows follow a fixed order of kinds. An empty "ram"
    // list still yields the memory row.
    const char* reply = R"j({"bat":[{"Name":"B"}],"vol":[{"DeviceID":"/"}],"disk":[{"Model":"D"}],
        "gpu":[{"Name":"G"}],"ram":[],"cpu":[{"Name":"C"}],"os":{"Caption":"Debian GNU/Linux 12 (bookworm)"},
        "cs":{"Manufacturer":" Acme ","Model":""}})j";
    const auto rows = hardware_from_output(reply, "Debian GNU/Linux");
    std::vector<std::string> kinds;
    for (const auto& row : rows) kinds.push_back(row.kind);
    EXPECT_EQ(kinds, (std::vector<std::string>{kKindComputer, kKindSystem, kKindProcessor, kKindMemory, kKindVideo,
                                               kKindStorage, kKindVolume, kKindBattery}));
    // With an empty model, the name is the trimmed maker alone.
    EXPECT_EQ(rows[0], (HwComponent{kKindComputer, "Acme", "Acme", ""}));
    // The system brand is the maker text passed in.
    EXPECT_EQ(rows[1], (HwComponent{kKindSystem, "Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", ""}));
    // On Windows the maker text is "Microsoft", which names the brand.
    EXPECT_EQ(hardware_from_output(reply, "Microsoft")[1].brand, "Microsoft");
    // "cs" or "os" that are not objects give no row.
    EXPECT_EQ(rows_of(R"({"cs":[{"Manufacturer":"Dell"}],"os":"Windows"})"), std::vector<HwComponent>{kEmptyMemoryRow});
}

TEST(HardwareReply, MakeComponentTrimsAndFallsBack) {
    // The maker and model are trimmed of spaces, tabs and U+3000. With no maker, the brand is
    // recognised from the model. An unrecognised maker becomes the brand, trimmed.
    EXPECT_EQ(make_component(kKindStorage, "", "  Samsung SSD 980  ", "x"),
              (HwComponent{kKindStorage, "Samsung", "Samsung SSD 980", "x"}));
    EXPECT_EQ(make_component(kKindVideo, "\t Acme Graphics\u3000", " A1 ", ""),
              (HwComponent{kKindVideo, "Acme Graphics", "A1", ""}));
    // Recognition runs on the joined text: a brand split over maker and model is found.
    EXPECT_EQ(make_component(kKindComputer, "Western", "Digital", "").brand, "Western Digital");
}

}  // namespace
}  // namespace kovalith
