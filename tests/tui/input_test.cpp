// Decoding of terminal input: Alt and Esc, and bracketed pastes dropped whole however they arrive, with
// what comes with them, and never left open for good.
#include "input_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovalith {
namespace {

constexpr uint32_t kFunctionUp = 0x103;

Key map_function(uint32_t code) { return code == kFunctionUp ? Key{KeyCode::Up} : Key{KeyCode::Other}; }

// A script of reads, each taken in at the current time. "|" stands for a pause of 30 ms (past the wait
// for a key's sequence, well within the paste limits), "|N" for a pause of N ms; after a pause the
// decoder is told that the input was quiet. The script ends with a long pause.
std::vector<Key> decode(InputDecoder& decoder, const std::vector<std::u32string>& reads) {
    InputClock::time_point now{};
    std::vector<Key> keys;
    const auto pause = [&](int ms) {
        now += std::chrono::milliseconds(ms);
        decoder.idle(now);
    };
    for (const std::u32string& read : reads) {
        if (!read.empty() && read[0] == U'|') {
            int ms = 0;
            for (size_t i = 1; i < read.size(); ++i) ms = ms * 10 + static_cast<int>(read[i] - U'0');
            pause(read.size() == 1 ? 30 : ms);
        } else {
            for (char32_t c : read)
                decoder.feed(c == U'↑' ? InputUnit::function_key(kFunctionUp) : InputUnit::character(c), now);
        }
        for (Key key; decoder.take(key);) keys.push_back(key);
    }
    pause(2000);
    for (Key key; decoder.take(key);) keys.push_back(key);
    return keys;
}

std::vector<Key> decode(const std::vector<std::u32string>& reads) {
    InputDecoder decoder(map_function);
    return decode(decoder, reads);
}

std::string describe(const std::vector<Key>& keys) {
    std::string out;
    for (const Key& key : keys) {
        if (!out.empty()) out += ' ';
        switch (key.code) {
            case KeyCode::Char:
                if (key.ch < 0x20)
                    out += "^" + std::string(1, static_cast<char>(key.ch + 0x40));
                else
                    out += key.ch < 0x80 ? std::string(1, static_cast<char>(key.ch)) : "?";
                break;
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
        {"its neighbours still act", {U"j\x1b[200~aDe\x1b[201~", U"|150", U" q"}, "j space q"},
        {"markers split across reads", {U"j\x1b[20", U"0~aD", U"e\x1b", U"[201", U"~", U"|150", U"k"}, "j k"},
        {"a paste that pauses inside", {U"\x1b[200~a", U"|", U"De\n", U"|300", U"\x1b[201~", U"|150", U"n"}, "n"},
        {"Esc, arrows and Enter inside a paste", {U"\x1b[200~\x1b\x1b↑\r\x1b[A\x1b[201~"}, ""},
        {"an end marker alone", {U"\x1b[201~d"}, "d"},
        {"two pastes in one read", {U"\x1b[200~a\x1b[201~j\x1b[200~D\x1b[201~"}, ""},
    };
    for (const Case& c : cases) {
        std::string want = c.keys;
        for (size_t at; (at = want.find("space")) != std::string::npos;) want.replace(at, 5, " ");
        EXPECT_EQ(describe(decode(c.reads)), want) << c.what;
    }
}

// Text can carry an end marker of its own, and a marker can come apart or never come: what arrives with
// a paste is dropped until the input pauses after an end marker, and a paste that falls silent ends, so
// neither the pasted text nor a lost marker decides what later keys do.
TEST(Input, APasteCanNeitherActNorJam) {
    const Case cases[] = {
        {"text holding its own end marker", {U"\x1b[200~abc\x1b[201~De\x1b[201~", U"|150", U"j"}, "j"},
        {"the same text pasted as it came", {U"\x1b[200~abc\x1b[201~", U"De\x1b[201~", U"|150", U"j"}, "j"},
        {"input that keeps coming after the end", {U"\x1b[200~x\x1b[201~", U"|60", U"D", U"|60", U"e", U"|150", U"j"}, "j"},
        {"an end marker split 50 ms apart", {U"\x1b[200~abc\x1b[20", U"|50", U"1~", U"|150", U"j"}, "j"},
        // Recognised, not timed out: 150 ms after it the paste would still run without its end.
        {"an end marker split 400 ms apart", {U"\x1b[200~abc\x1b[2", U"|400", U"01~", U"|150", U"q"}, "q"},
        {"a start marker split 200 ms apart", {U"j\x1b[2", U"|200", U"00~De\x1b[201~"}, "j"},
        {"a start without end, typed on within the silence", {U"\x1b[200~abc", U"|400", U"D", U"|400", U"e"}, ""},
        {"a start without end, then quiet", {U"\x1b[200~abc", U"|600", U"q"}, "q"},
        {"Ctrl-C and Esc after it", {U"\x1b[200~abc\x1b[2", U"|600", U"\x03\x1b", U"|"}, "^C Esc"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decode(c.reads)), c.keys) << c.what;
}

// Discarding forgets decoded keys and a begun sequence, but a paste under way stays one.
TEST(Input, DiscardedKeysAndTheDeadlines) {
    InputDecoder decoder(map_function);
    EXPECT_FALSE(decoder.deadline());
    const InputClock::time_point t{};
    for (char32_t c : std::u32string(U"de\x1b")) decoder.feed(InputUnit::character(c), t);
    EXPECT_EQ(decoder.deadline(), t + std::chrono::milliseconds(25));
    decoder.discard_keys();
    Key key;
    EXPECT_FALSE(decoder.take(key));
    EXPECT_FALSE(decoder.deadline());

    for (char32_t c : std::u32string(U"\x1b[200~ab")) decoder.feed(InputUnit::character(c), t);
    EXPECT_EQ(decoder.deadline(), t + std::chrono::milliseconds(500));
    decoder.discard_keys();
    EXPECT_TRUE(decoder.in_paste());
    EXPECT_EQ(describe(decode(decoder, {U"cD\x1b[201~"})), "");
    EXPECT_FALSE(decoder.in_paste());
}

TEST(Input, EscAloneAltAndMarkersThatWereNone) {
    const Case cases[] = {
        {"Esc alone, once input is quiet", {U"\x1b", U"|"}, "Esc"},
        {"Esc twice", {U"\x1b\x1b", U"|"}, "Esc Esc"},
        {"Alt with a letter is the letter", {U"\x1bq"}, "q"},
        {"Alt with an arrow is the arrow", {U"\x1b↑"}, "Up"},
        {"a marker's start that goes on otherwise", {U"\x1b[2x"}, "[ 2 x"},
        {"a key's sequence broken by a pause", {U"\x1b[", U"|", U"A"}, "[ A"},
        {"a marker's start and then quiet", {U"\x1b[20", U"|600", U"0~a"}, "[ 2 0 0 ~ a"},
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
        {"inside a paste: nothing", {U"\x1b[200~\x1b[B\x1b[201~", U"|150", U"j"}, "j"},
        {"a start that goes on otherwise", {U"\x1b[5x"}, "[ 5 x"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(decode(c.reads)), c.keys) << c.what;
}

}  // namespace
}  // namespace kovalith
