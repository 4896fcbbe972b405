// The real program against input that must not act: pasted text that carries its own end marker, keys
// typed ahead of a confirmation, pastes whose end is lost or comes in pieces, and a folder name that
// holds control characters on the way to standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "test_support.h"
#include "tmux_program.h"

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::exit_code;
using test::has;
using test::line;

// The program in tmux on two junk files in home/work, both selected by the scan, with the consent
// answered, once its scan shows them.
class InputSafety : public test::TwoJunkFilesInTmux {
protected:
    bool junk_kept() const { return fs::exists(work / "a.tmp") && fs::exists(work / "b.tmp"); }

    void quit() {
        tmux.keys({"q"});
        EXPECT_EQ(exit_code(h), "0\n");
    }
};

// "abc Esc[201~ De" pasted: the first end marker is inside the text, and D then e would open and confirm
// the permanent deletion. Everything that came with the paste is dropped; n, pressed after it until
// it acts, shows that the program took keys again.
TEST_F(InputSafety, APasteCarryingItsOwnEndMarkerDeletesNothing) {
    tmux.keys({"Right"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(line(s, 3), ".tmp") && has(line(s, 3), "[x]"); },
                              seen))
        << seen;  // the junk tab
    tmux.paste("abc\x1b[201~De");
    bool acted = false;
    for (int i = 0; i < 15 && !acted; ++i) {
        tmux.keys({"n"});
        acted = has(tmux.screen(), "Seçili: 0 dosya");
        if (!acted) std::this_thread::sleep_for(milliseconds(300));
    }
    seen = tmux.screen();
    EXPECT_TRUE(acted) << "no key acted after the paste:\n" << seen;
    EXPECT_FALSE(has(seen, " Onay ")) << seen;
    EXPECT_FALSE(has(seen, "temizlendi")) << seen;
    EXPECT_TRUE(junk_kept());
    quit();
}

// "de" in one write: e arrives before the question could be read and answers nothing. d, then a pause
// well past the time a dialog ignores keys, then e, cleans.
TEST_F(InputSafety, KeysTypedAheadDoNotAnswerTheConfirmation) {
    tmux.write("de");
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "2 öğe (3 B) temizlenecek"); }, seen)) << seen;
    std::this_thread::sleep_for(milliseconds(600));
    seen = tmux.screen();
    EXPECT_TRUE(has(seen, " Onay ")) << "the typed-ahead e closed the question:\n" << seen;
    EXPECT_TRUE(junk_kept());
    tmux.answer({"Escape"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "Vazgeçildi") && !has(s, " Onay "); }, seen))
        << seen;
    EXPECT_TRUE(junk_kept());

    tmux.keys({"d"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "2 öğe (3 B) temizlenecek"); }, seen)) << seen;
    tmux.answer({"e"});
    ASSERT_TRUE(tmux.wait_for([](const std::string& s) { return has(s, "2 öğe temizlendi (3 B)"); }, seen)) << seen;
    EXPECT_FALSE(fs::exists(work / "a.tmp"));
    EXPECT_FALSE(fs::exists(work / "b.tmp"));
    quit();
}

// A paste start marker whose end never comes: once the input has been quiet, q works again.
TEST_F(InputSafety, APasteWithoutEndStopsBlockingKeysAfterAPause) {
    tmux.write("\x1b[200~abc D e");
    // The pause this test is about, well past the paste's silence; tried again should a loaded machine
    // have read the paste late, together with the q.
    for (int i = 0; i < 5 && !fs::exists(h / "exit-code"); ++i) {
        std::this_thread::sleep_for(milliseconds(900));
        tmux.keys({"q"});
        for (int j = 0; j < 20 && !fs::exists(h / "exit-code"); ++j) std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_EQ(exit_code(h), "0\n") << tmux.screen();
    EXPECT_TRUE(junk_kept());
}

// The end marker in two writes 50 ms apart is still the end: keys pressed every 200 ms after it act,
// while a paste that missed its end would take each of them in and never fall silent.
TEST_F(InputSafety, AnEndMarkerSplitInTwoWritesEndsThePaste) {
    tmux.write("\x1b[200~D\x1b[20");
    std::this_thread::sleep_for(milliseconds(50));
    tmux.write("1~");
    bool acted = false;
    for (int i = 0; i < 15 && !acted; ++i) {
        std::this_thread::sleep_for(milliseconds(200));
        tmux.keys({"t"});
        acted = has(tmux.screen(), "Anonim istatistik: ");
    }
    seen = tmux.screen();
    EXPECT_TRUE(acted) << "no key acted after the paste:\n" << seen;
    EXPECT_FALSE(has(seen, " Onay ")) << seen;
    EXPECT_TRUE(junk_kept());
    quit();
}

// A folder name can hold Esc sequences that would clear or steer the user's console: the message shows
// them as the screen does.
TEST(InputSafetyMessages, AFolderNameWithControlCharactersWritesNoneToStandardError) {
    test::TempDir home;
    const std::string folder = (home / "yok\x1b[2J\x07\rklasör\x1b]0;x\x07").string();
    const ProcessOutput run = run_capture(KOVALITH_TUI_PROGRAM, {folder});
    EXPECT_EQ(run.exit_status, 1);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    for (size_t i = 0; i + 1 < run.err.size(); ++i) {
        const auto byte = static_cast<unsigned char>(run.err[i]);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte) << " at " << i;
    }
    const std::string shown = (home / "yok\uFFFD[2J\uFFFD\uFFFDklasör\uFFFD]0;x\uFFFD").string();
    EXPECT_EQ(run.err, "Klasör bulunamadı: " + shown + "\n");
}

}  // namespace
}  // namespace kovalith
