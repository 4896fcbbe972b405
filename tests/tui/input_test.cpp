// Decoding of terminal input: Alt and Esc, and bracketed pastes dropped whole however they arrive.
#include "input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovalith {
namespace {

constexpr uint32_t kFunctionUp = 0x103;

Key map_function(uint32_t code) { return code == kFunctionUp ? Key{KeyCode::Up} : Key{KeyCode::Other}; }

// One read: its characters as they come; "|" in a script stands for a pause long enough to flush.
std::vector<Key> decode(const std::vector<std::u32string>& reads) {
    InputDecoder decoder(map_function);
    std::vector<Key> keys;
    for (const std::u32string& read : reads) {
        if (read == U"|") {
            decoder.flush();
        } else {
            for (char32_t c : read)
                decoder.feed(c == U'↑' ? InputUnit::function_key(kFunctionUp) : InputUnit::character(c));
        }
        for (Key key; decoder.take(key);) keys.push_back(key);
    }
    decoder.flush();
    for (Key key; decoder.take(key);) keys.push_back(key);
    return keys;
}

std::string describe(const std::vector<Key>& keys) {
    std::string out;
    for (const Key& key : keys) {
        if (!out.empty()) out += ' ';
        switch (key.code) {
            case KeyCode::Char: out += key.ch < 0x80 ? std::string(1, static_cast<char>(key.ch)) : "?"; break;
            case KeyCode::Esc: out += "Esc"; break;
            case KeyCode::Up: out += "Up"; break;
            case KeyCode::Down: out += "Down"; break;
            case KeyCode::Left: out += "Left"; break;
            case KeyCode::Right: out += "Right"; break;
            case KeyCode::PageUp: out += "PageUp"; break;
            case KeyCode::PageDown: out += "PageDown"; break;
            case KeyCode::BackTab: out += "BackTab"; break;
            case KeyCode::Tab: out += "Tab"; break;
            case KeyCode::Enter: out += "Enter"; break;
            default: out += "Other"; break;
        }
    }
    return out;
}

struct Case {
    const char* what;
    std::vector<std::u32string> reads;
    std::string keys;
};

TEST(Input, PastedTextNeverBecomesKeys) {
    const Case cases[] = {
        {"a whole paste of key letters", {U"\x1b[200~/home/ali/Desktop\x1b[201~"}, ""},
        {"its neighbours still act", {U"j\x1b[200~aDe\x1b[201~ q"}, "j space q"},
        {"markers split across reads", {U"j\x1b[20", U"0~aD", U"e\x1b", U"[201", U"~k"}, "j k"},
        {"a paste that pauses inside", {U"\x1b[200~a", U"|", U"De\n", U"|", U"\x1b[201~n"}, "n"},
        {"Esc, arrows and Enter inside a paste", {U"\x1b[200~\x1b\x1b↑\r\x1b[A\x1b[201~"}, ""},
        {"an end marker alone", {U"\x1b[201~d"}, "d"},
        {"two pastes in one read", {U"\x1b[200~a\x1b[201~j\x1b[200~D\x1b[201~"}, "j"},
    };
    for (const Case& c : cases) {
        std::string want = c.keys;
        for (size_t at; (at = want.find("space")) != std::string::npos;) want.replace(at, 5, " ");
        EXPECT_EQ(describe(decode(c.reads)), want) << c.what;
    }
}

TEST(Input, EscAloneAltAndMarkersThatWereNone) {
    const Case cases[] = {
        {"Esc alone, once input is quiet", {U"\x1b", U"|"}, "Esc"},
        {"Esc twice", {U"\x1b\x1b", U"|"}, "Esc Esc"},
        {"Alt with a letter is the letter", {U"\x1bq"}, "q"},
        {"Alt with an arrow is the arrow", {U"\x1b↑"}, "Up"},
        {"a marker's start that goes on otherwise", {U"\x1b[2x"}, "[ 2 x"},
        {"a marker's start and then quiet", {U"\x1b[20", U"|", U"0~a"}, "[ 2 0 0 ~ a"},
        {"a marker's start and then Esc", {U"\x1b[\x1bq"}, "[ q"},
        {"Tab and Enter", {U"\t\r\n"}, "Tab Enter Enter"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decode(c.reads)), c.keys) << c.what;
}

// On a busy machine the terminal library can hand over a key's sequence unjoined, even split over reads.
TEST(Input, CursorKeySequencesThatArriveInPiecesAreTheKeys) {
    const Case cases[] = {
        {"arrows", {U"\x1b[B\x1b[A\x1b[C\x1b[D"}, "Down Up Right Left"},
        {"arrows in application mode", {U"\x1bOB\x1bOD"}, "Down Left"},
        {"split over reads", {U"\x1b", U"[", U"Bj"}, "Down j"},
        {"pages and Shift+Tab", {U"\x1b[5~\x1b[6~\x1b[Z"}, "PageUp PageDown BackTab"},
        {"inside a paste: nothing", {U"\x1b[200~\x1b[B\x1b[201~j"}, "j"},
        {"a start that goes on otherwise", {U"\x1b[5x"}, "[ 5 x"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decode(c.reads)), c.keys) << c.what;
}

}  // namespace
}  // namespace kovalith
