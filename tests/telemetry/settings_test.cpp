// The data folder, the consent file and the install id.
#include "telemetry/data_folder.h"
#include "telemetry/telemetry.h"

#include "fake_home.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <set>

namespace kovalith {

namespace {

bool is_uuid_v4(const std::string& id) {
    // Lower case only; the third group must start with the version digit 4 and the fourth with a
    // variant digit 8, 9, a or b. "0b1c2d3e-4f50-4617-8899-aabbccddeeff" matches, and the same
    // text in upper case would not.
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_match(id, form);
}

// Counts every entry, hidden ones included; a count above the expected one shows a file left
// behind by a save.
size_t entries_in(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

// All 200 ids must have the right form and must differ from one another.
TEST(InstallId, IsRandomLowerCaseUuidVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto id = new_install_id();
        ASSERT_TRUE(is_uuid_v4(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(ParseTelemetry, ReadsLinesExactly) {
    // A sentinel: a fresh id is random, so the cases that expect one check its form, not its
    // value.
    const std::string kNew = "<new id>";
    // The cases pin down these rules. Line one is the id, kept verbatim except for a CR directly
    // before its LF. Line two must be exactly "yes-hw" or "no", where case and spaces count, and
    // anything else reads as NotAsked. Lines after the second are ignored. An empty first line
    // gets a fresh id but keeps the answer on line two; "\r\nyes-hw\n", for example, gives a new
    // id and Granted.
    struct Case {
        std::string content;
        std::string id;
        ConsentState consent;
    } cases[] = {
        {"", kNew, ConsentState::NotAsked},
        {"abc\r\nyes-hw\r\n", "abc", ConsentState::Granted},
        {"abc\nno", "abc", ConsentState::Declined},
        {"abc\nyes-hw\n", "abc", ConsentState::Granted},
        {"abc\nYES-HW\n", "abc", ConsentState::NotAsked},
        {"abc\nyes\n", "abc", ConsentState::NotAsked},
        {"abc\nyes-hw \n", "abc", ConsentState::NotAsked},
        {"abc\nyes-hw\r", "abc", ConsentState::NotAsked},  // a final CR without LF stays in the line
        {"abc\n no\n", "abc", ConsentState::NotAsked},
        {"\nno\n", kNew, ConsentState::Declined},
        {"abc", "abc", ConsentState::NotAsked},
        {"abc\n", "abc", ConsentState::NotAsked},
        {"abc\nno\nyes-hw\nmore\n", "abc", ConsentState::Declined},
        {" abc \t\nno\n", " abc \t", ConsentState::Declined},  // the id is not trimmed
        {"abc\r\r\nno\n", "abc\r", ConsentState::Declined},    // only the CR right before LF is dropped
        {"abc\r", "abc\r", ConsentState::NotAsked},
        {"\r\nyes-hw\n", kNew, ConsentState::Granted},
    };
    for (const auto& c : cases) {
        const Telemetry t = parse_telemetry(c.content);
        if (c.id == kNew) {
            EXPECT_TRUE(is_uuid_v4(t.install_id)) << "content " << testing::PrintToString(c.content)
                                                  << " gave id " << t.install_id;
        } else {
            EXPECT_EQ(t.install_id, c.id) << "content " << testing::PrintToString(c.content);
        }
        EXPECT_EQ(t.consent_state, c.consent) << "content " << testing::PrintToString(c.content);
    }
}

// Two parses of the same empty text give different ids, so parse_telemetry makes a new id on every
// call and caches none.
TEST(ParseTelemetry, MissingIdIsNewEveryTime) {
    EXPECT_NE(parse_telemetry("").install_id, parse_telemetry("").install_id);
}

// The written form always uses LF line ends, even when the file that was read used CRLF.
TEST(TelemetryFile, WrittenFormIsTwoLinesWithLineFeeds) {
    EXPECT_EQ(telemetry_file_text({"abc", ConsentState::Granted}), "abc\nyes-hw\n");
    EXPECT_EQ(telemetry_file_text({"abc", ConsentState::Declined}), "abc\nno\n");
}

TEST(TelemetryFile, LoadWritesNothingAndSetConsentStoresTheAnswer) {
    test::TempDir root;
    // in_child runs the lambda in a child process, so the environment set by use_fake_home, and
    // any state GLib keeps, stays out of the other tests; the returned string is the failure, and
    // an empty one means pass.
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  test::use_fake_home(root.path);
                  const auto folder = root / "config" / "kovalith";
                  // The data folder here must be XDG_CONFIG_HOME/kovalith.
                  if (data_folder() != folder) return "data folder is not under the config home";

                  Telemetry first = load_telemetry();
                  if (!is_uuid_v4(first.install_id)) return "no fresh id: " + first.install_id;
                  if (first.consent_state != ConsentState::NotAsked) return "no file must read as NotAsked";
                  if (std::filesystem::exists(folder)) return "loading created the data folder";
                  // Loading saves nothing, so the fresh id is not kept and a second load makes
                  // another one.
                  if (load_telemetry().install_id == first.install_id) return "an unsaved id came back";

                  // set_consent updates the Telemetry in place and writes the file, creating the
                  // data folder on the way.
                  set_consent(first, true);
                  if (first.consent_state != ConsentState::Granted) return "consent not set in memory";
                  if (test::read_file(folder / "telemetry") != first.install_id + "\nyes-hw\n") {
                      return "file after yes: " + test::read_file(folder / "telemetry");
                  }
                  if (load_telemetry() != first) return "stored answer not read back";

                  // A third line is written by hand; the next save must write exactly two lines
                  // and drop it.
                  test::write_file(folder / "telemetry", first.install_id + "\nyes-hw\nthird line\n");
                  set_consent(first, false);
                  if (test::read_file(folder / "telemetry") != first.install_id + "\nno\n") {
                      return "file after no: " + test::read_file(folder / "telemetry");
                  }
                  // Only the telemetry file remains in the folder, so the save left no temporary
                  // file beside it.
                  if (entries_in(folder) != 1) return "a temporary file was left behind";
                  return "";
              }),
              "");
}

TEST(TelemetryFile, FileThatIsNotUtf8ReadsAsEmpty) {
    test::TempDir root;
    // The id line holds \xFF, which is not valid UTF-8; the whole file must read as empty, so even
    // the valid "yes-hw" line grants nothing.
    test::write_file(root / "config" / "kovalith" / "telemetry", "ab\xFF\nyes-hw\n");
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  test::use_fake_home(root.path);
                  const Telemetry t = load_telemetry();
                  if (!is_uuid_v4(t.install_id)) return "id taken from a non-UTF-8 file: " + t.install_id;
                  if (t.consent_state != ConsentState::NotAsked) return "consent taken from a non-UTF-8 file";
                  return "";
              }),
              "");
}

// A pipe in place of the file must not hold up the start: it reads as no file.
TEST(TelemetryFile, APipeInItsPlaceReadsAsNoFile) {
    test::TempDir root;
    std::filesystem::create_directories(root / "config" / "kovalith");
    // A named pipe stands where the file would be. Opening a FIFO for reading normally waits until
    // a writer opens it, so the load must treat the pipe as absent.
    ASSERT_EQ(mkfifo((root / "config" / "kovalith" / "telemetry").c_str(), 0600), 0);
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  alarm(20);  // a read that blocks ends the child instead of the suite
                  test::use_fake_home(root.path);
                  const Telemetry t = load_telemetry();
                  if (!is_uuid_v4(t.install_id) || t.consent_state != ConsentState::NotAsked) return "not read as no file";
                  return "";
              }),
              "");
}

// Dot-file managers put the file in place as a link: it is read, and an answer is saved into the file the
// link leads to, the link staying as it was.
TEST(TelemetryFile, ALinkedFileIsReadAndASaveKeepsTheLink) {
    test::TempDir root;
    const auto target = root / "dotfiles" / "telemetry";
    test::write_file(target, "abc\nno\n");
    std::filesystem::create_directories(root / "config" / "kovalith");
    // The telemetry path is a symlink into a separate dotfiles folder that holds the real file.
    std::filesystem::create_symlink(target, root / "config" / "kovalith" / "telemetry");
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  test::use_fake_home(root.path);
                  Telemetry t = load_telemetry();
                  if (t != Telemetry{"abc", ConsentState::Declined}) return "the linked file was not read";
                  set_consent(t, true);
                  const auto link = root / "config" / "kovalith" / "telemetry";
                  // After the save the path must still be a link, and still to the same target.
                  if (!std::filesystem::is_symlink(link) || std::filesystem::read_symlink(link) != target) {
                      return "the save replaced the link";
                  }
                  if (test::read_file(target) != "abc\nyes-hw\n") return "target after yes: " + test::read_file(target);
                  // No temporary file may be left beside the link's target either.
                  if (entries_in(target.parent_path()) != 1) return "a temporary file was left behind";
                  if (load_telemetry().consent_state != ConsentState::Granted) return "answer not read back";
                  return "";
              }),
              "");
}

TEST(TelemetryFile, FailedWriteKeepsTheAnswerInMemory) {
    test::TempDir root;
    // A plain file named config blocks creation of the config folder, so the save has to fail.
    test::write_file(root / "config", "a file where the config folder should be");
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  test::use_fake_home(root.path);
                  Telemetry t = load_telemetry();
                  set_consent(t, true);
                  if (t.consent_state != ConsentState::Granted) return "answer lost after a failed write";
                  // Nothing was stored, so a fresh load still reads NotAsked.
                  if (load_telemetry().consent_state != ConsentState::NotAsked) return "answer read back";
                  return "";
              }),
              "");
}

TEST(DataFolder, MovesTheOlderFolderOnceAndReadsFromTheNewPlace) {
    test::TempDir root;
    const auto config = root / "config";
    // The older folder, named quillstone, holds both telemetry and applock, so the test checks
    // that the whole folder moves and not only the consent file.
    test::write_file(config / "quillstone" / "telemetry", "old-id\nyes-hw\n");
    test::write_file(config / "quillstone" / "applock", "salt\n");
    EXPECT_EQ(test::in_child([&]() -> std::string {
                  test::use_fake_home(root.path);
                  // The first load moves quillstone to kovalith and reads the settings from their
                  // new place.
                  const Telemetry t = load_telemetry();
                  if (t.install_id != "old-id" || t.consent_state != ConsentState::Granted) {
                      return "settings of the older folder not read: " + t.install_id;
                  }
                  if (std::filesystem::exists(config / "quillstone")) return "older folder still there";
                  if (test::read_file(config / "kovalith" / "applock") != "salt\n") return "applock not moved";
                  // A later older folder is left alone now that the new one exists.
                  std::filesystem::create_directory(config / "quillstone");
                  // Now that kovalith exists, a newly made quillstone must be left where it is.
                  if (data_folder() != config / "kovalith") return "wrong data folder";
                  if (!std::filesystem::exists(config / "quillstone")) return "moved a second time";
                  return "";
              }),
              "");
}

TEST(DataFolder, LeavesThingsAloneWhenTheMoveDoesNotApply) {
    // Each case builds the config folder its own way. The child then checks where data_folder
    // points, whether the older name is still there and what kovalith/telemetry holds, with an
    // empty string where no telemetry file is expected.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& config)> make;
        bool older_stays;  // the older entry is still under its own name afterwards
        std::string new_telemetry;
    } cases[] = {
        {"both folders present",
         [](const std::filesystem::path& config) {
             // With both folders present the new one is used as it is and the older one is left in
             // place.
             test::write_file(config / "quillstone" / "telemetry", "old\nno\n");
             test::write_file(config / "kovalith" / "telemetry", "new\nyes-hw\n");
         },
         true, "new\nyes-hw\n"},
        {"older name is a file",
         [](const std::filesystem::path& config) { test::write_file(config / "quillstone", "x"); }, true, ""},
        {"older folder reached through a link",
         [](const std::filesystem::path& config) {
             // quillstone is a directory symlink to a folder elsewhere. Afterwards the older name
             // must be gone and kovalith/telemetry must read the linked content.
             test::write_file(config.parent_path() / "elsewhere" / "telemetry", "linked\nno\n");
             std::filesystem::create_directories(config);
             std::filesystem::create_directory_symlink(config.parent_path() / "elsewhere", config / "quillstone");
         },
         false, "linked\nno\n"},
        {"no folder at all", [](const std::filesystem::path& config) { std::filesystem::create_directories(config); },
         false, ""},
    };
    for (const auto& c : cases) {
        // A fresh root for each case, so no case sees another's files.
        test::TempDir root;
        const auto config = root / "config";
        c.make(config);
        EXPECT_EQ(test::in_child([&]() -> std::string {
                      test::use_fake_home(root.path);
                      if (data_folder() != config / "kovalith") return "wrong data folder";
                      // symlink_status looks at the name itself without following it, so a link
                      // counts as present even when its target is gone.
                      const bool older_there = std::filesystem::symlink_status(config / "quillstone").type() !=
                                               std::filesystem::file_type::not_found;
                      if (older_there != c.older_stays) return "older entry moved or kept wrongly";
                      if (test::read_file(config / "kovalith" / "telemetry") != c.new_telemetry) {
                          return "new folder holds: " + test::read_file(config / "kovalith" / "telemetry");
                      }
                      return "";
                  }),
                  "")
            << c.what;
    }
}

}  // namespace kovalith
