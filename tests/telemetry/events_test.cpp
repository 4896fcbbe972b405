// The statistics events: consent check, common keys and the JSON bodies byte for byte.
#include "telemetry/events.h"

#include <gtest/gtest.h>

#include "hardware/hardware_query.h"
#include "turkish_locale.h"

#include <string>
#include <vector>

namespace kovalith {

namespace {

// Collects the bodies of the events that pass the consent check, in place of sending them.
class EventsTest : public testing::Test {
protected:
    // The observer sees each event after the consent check and in place of the post, so every body
    // collected here is one that would have been sent; event_text gives the exact serialised form
    // that the tests compare byte for byte.
    void SetUp() override {
        set_event_observer([this](const nlohmann::json& event) { bodies.push_back(event_text(event)); });
    }
    // The observer captures this fixture, so it is unset here and no event after the test can
    // reach the destroyed vector.
    void TearDown() override { set_event_observer({}); }

    std::vector<std::string> bodies;
    // Granted, with a fixed install id, so the common keys in each expected body are known in
    // advance.
    const Telemetry granted{"0b1c2d3e-4f50-4617-8899-aabbccddeeff", ConsentState::Granted};
};

// Only size, category, selection and duplicate group matter to the scan sums, so the path is the
// same for every item.
FoundItem item(uint64_t size, Category category, bool selected = false, uint64_t group = 0) {
    return FoundItem{"/x", size, group, selected, category};
}

}  // namespace

// NotAsked and Declined must both block every event kind, a raw send_event included, so not one
// body may be collected.
TEST_F(EventsTest, WithoutConsentNothingIsSent) {
    for (auto state : {ConsentState::NotAsked, ConsentState::Declined}) {
        const Telemetry t{"id", state};
        event_open(t, "gui", {});
        event_scan(t, "gui", 3, {item(1, Category::Junk)});
        event_clean(t, "tui", 1, 1);
        send_event(t, nlohmann::json::object());
    }
    EXPECT_TRUE(bodies.empty());
}

TEST_F(EventsTest, OpenBodyHoldsTheSpecsInOrderWithRawUtf8) {
    event_open(granted, "gui",
               {HwComponent{"İşlemci", "Intel", "Core i7-8550U", "4 çekirdek / 8 iş parçacığı"},
                HwComponent{"Bellek", "", "\"quoted\" \\ back\tslash", ""}});
    event_open(granted, "tui", {});
    ASSERT_EQ(bodies.size(), 2u);
    // Keys appear in alphabetical order in every expected body, with the common keys client,
    // install_id, os and version beside kind. Non-ASCII component texts stay as raw UTF-8 bytes,
    // while quote, backslash and tab are escaped the JSON way.
    EXPECT_EQ(bodies[0],
              "{\"client\":\"gui\",\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"kind\":\"open\","
              "\"os\":\"linux\",\"specs\":["
              "{\"brand\":\"Intel\",\"detail\":\"4 \xC3\xA7" "ekirdek / 8 i\xC5\x9F par\xC3\xA7" "ac\xC4\xB1\xC4\x9F\xC4\xB1\","
              "\"kind\":\"\xC4\xB0\xC5\x9Flemci\",\"name\":\"Core i7-8550U\"},"
              "{\"brand\":\"\",\"detail\":\"\",\"kind\":\"Bellek\",\"name\":\"\\\"quoted\\\" \\\\ back\\tslash\"}"
              "],\"version\":\"0.3.0\"}");
    // An empty component list still gives a "specs" key holding an empty array.
    EXPECT_EQ(bodies[1],
              "{\"client\":\"tui\",\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"kind\":\"open\","
              "\"os\":\"linux\",\"specs\":[],\"version\":\"0.3.0\"}");
}

TEST_F(EventsTest, TextsThatAreNotUtf8AreSentLossily) {
    // "Bad\xFF" holds a byte that is never valid UTF-8, and "n\xC3" ends in a lead byte with
    // nothing after it; each invalid piece must come out as one replacement sequence, and the dump
    // must not fail.
    event_open(granted, "gui", {HwComponent{"Disk", "Bad\xFF", "n\xC3", ""}});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("\"brand\":\"Bad\xEF\xBF\xBD\""), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[0].find("\"name\":\"n\xEF\xBF\xBD\""), std::string::npos) << bodies[0];
}

TEST_F(EventsTest, ScanBodySumsEveryItemByCategory) {
    event_scan(granted, "gui", 0, {});
    event_scan(granted, "tui", 1234,
               {item(10, Category::Junk), item(5, Category::Large), item(100, Category::Duplicate, false, 1),
                item(100, Category::Duplicate, true, 1), item(7, Category::OldDownload, true),
                item(18446744073709551000ull, Category::Large)});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0],
              "{\"bytes\":0,\"client\":\"gui\",\"duplicate_bytes\":0,\"files\":0,"
              "\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"junk_bytes\":0,\"kind\":\"scan\","
              "\"large_bytes\":0,\"old_download_bytes\":0,\"os\":\"linux\",\"version\":\"0.3.0\"}");
    // "bytes" sums every item, selected or not: 10 + 5 + 100 + 100 + 7 + 18446744073709551000 =
    // 18446744073709551222, which is still below the uint64 maximum. "large_bytes" is 5 +
    // 18446744073709551000 = 18446744073709551005, and both duplicate copies count, giving 200.
    EXPECT_EQ(bodies[1],
              "{\"bytes\":18446744073709551222,\"client\":\"tui\",\"duplicate_bytes\":200,\"files\":1234,"
              "\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"junk_bytes\":10,\"kind\":\"scan\","
              "\"large_bytes\":18446744073709551005,\"old_download_bytes\":7,\"os\":\"linux\",\"version\":\"0.3.0\"}");
}

TEST_F(EventsTest, CleanBodyAndCommonKeysReplaceWhatTheEventCarried) {
    event_clean(granted, "gui", 3, 4096);
    // send_event sets install_id, os and version over whatever the event carried but keeps its
    // "kind"; it adds no "client", which only the event_* helpers put in.
    send_event(granted, {{"kind", "custom"}, {"os", "other"}, {"install_id", "forged"}, {"version", "9"}});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0],
              "{\"bytes\":4096,\"client\":\"gui\",\"files\":3,"
              "\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"kind\":\"clean\",\"os\":\"linux\","
              "\"version\":\"0.3.0\"}");
    EXPECT_EQ(bodies[1],
              "{\"install_id\":\"0b1c2d3e-4f50-4617-8899-aabbccddeeff\",\"kind\":\"custom\",\"os\":\"linux\","
              "\"version\":\"0.3.0\"}");
}

// The hardware rows of an "open" event carry sizes and brands: under a Turkish locale, whose decimal comma
// and dotless "ı" the C library and GLib follow, the body is byte for byte the one of the C locale.
TEST_F(EventsTest, OpenBodyIsTheSameUnderATurkishLocale) {
    const std::string reply = R"({
        "cs": {"Manufacturer": "MICRO-STAR INTERNATIONAL CO., LTD", "Model": "MS-7C02", "TotalPhysicalMemory": 25232932864},
        "os": {"Caption": "MICROSOFT WINDOWS 11 PRO", "FreePhysicalMemory": 8388608},
        "cpu": {"Manufacturer": "GenuineIntel", "Name": "INTEL(R) CORE(TM) I7-8550U", "NumberOfCores": 4,
                "NumberOfLogicalProcessors": 8},
        "ram": [{"Manufacturer": "MICRON", "Speed": 2400, "PartNumber": "8ATF1G64AZ"}],
        "disk": {"Model": "TOSHIBA DT01ACA100", "Size": 1000204886016}
    })";
    // This body is built before the switch to the Turkish locale and the next one after it; the
    // two being equal shows that size and brand formatting does not follow the locale.
    event_open(granted, "tui", hardware_from_output(reply, "MICROSOFT"));
    ASSERT_TRUE(test::use_turkish_locale()) << "tr_TR.UTF-8 is not installed (scripts/bootstrap makes it)";
    event_open(granted, "tui", hardware_from_output(reply, "MICROSOFT"));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], bodies[0]);
    // The sizes: 25232932864 bytes / 2^30 = 23.5 GB; 23.5 GB less the 8388608 free, read as KiB (8
    // GB), gives 15.5 GB in use; 1000204886016 / 2^30 rounds to 931.5 GB.
    for (const char* part : {"\"brand\":\"MSI\"", "\"brand\":\"Microsoft\"", "\"brand\":\"Intel\"",
                             "\"brand\":\"Micron\"", "\"brand\":\"Toshiba\"", "\"name\":\"23.5 GB\"",
                             "\"detail\":\"15.5 GB kullanımda / 23.5 GB", "\"detail\":\"931.5 GB\""})
        EXPECT_NE(bodies[1].find(part), std::string::npos) << part << " is not in " << bodies[1];
}

// specs_json turns each component into an object with the keys brand, detail, kind and name, in
// list order; an empty list still gives an array rather than null.
TEST(SpecsJson, OneObjectPerComponentInListOrder) {
    const auto specs = specs_json({HwComponent{"Ekran kartı", "NVIDIA", "RTX", "8 GB"}, HwComponent{"Disk", "", "", ""}});
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[0], nlohmann::json({{"brand", "NVIDIA"}, {"detail", "8 GB"}, {"kind", "Ekran kartı"}, {"name", "RTX"}}));
    EXPECT_EQ(specs[1]["kind"], "Disk");
    EXPECT_TRUE(specs_json({}).is_array());
    EXPECT_TRUE(specs_json({}).empty());
}

}  // namespace kovalith
