// The record of the characters the shown texts bring.
#include "glyphs_in_use.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "emoji.h"
#include "platform/path_text.h"
#include "util/text.h"

namespace kovalith {

namespace {

struct Record {
    std::mutex mutex;
    std::bitset<0x10000> known;  // the interface's ranges and emoji, and every character recorded
    std::vector<ImWchar> text;
    std::vector<NameEmoji> emoji;
    std::map<std::u32string, ImWchar, std::less<>> emoji_glyphs;
    GlyphsInUse fresh;                 // recorded since the last take
    std::atomic<bool> changed{false};  // `fresh` holds something
    std::function<void()> maker;
    std::thread::id maker_thread;
    bool making = false;

    Record() {
        for (const ImWchar* r = kTextRanges; r[0] != 0; r += 2)
            for (unsigned c = r[0]; c <= r[1]; ++c) known.set(c);
        for (const EmojiGlyph& e : kEmoji)
            if (e.emoji <= 0xFFFF) known.set(e.emoji);
    }

    // Under the lock.
    ImWchar add_emoji(std::u32string_view sequence, unsigned font_glyph) {
        if (auto hit = emoji_glyphs.find(sequence); hit != emoji_glyphs.end()) return hit->second;
        const size_t slot = kFirstNameEmojiGlyph + emoji.size();
        if (slot >= kNameEmojiGlyphEnd) return 0xFFFD;
        NameEmoji e{std::u32string(sequence), static_cast<ImWchar>(slot), font_glyph};
        emoji_glyphs.emplace(e.sequence, e.glyph);
        emoji.push_back(e);
        fresh.emoji.push_back(std::move(e));
        changed = true;
        return static_cast<ImWchar>(slot);
    }
};

Record& record() {
    static Record r;
    return r;
}

}  // namespace

ImWchar use_character(char32_t c) {
    Record& r = record();
    if (c <= 0xFFFF) {
        // Control characters have no glyph; private-use ones are the atlas's own (a text drawn twice);
        // Latin-1 is always in the interface's ranges, so most characters of a frame take no lock.
        if (c <= 0xFF || (c >= 0xE000 && c <= 0xF8FF)) return static_cast<ImWchar>(c);
        std::lock_guard lock(r.mutex);
        if (!r.known.test(c)) {
            r.known.set(c);
            r.text.push_back(static_cast<ImWchar>(c));
            r.fresh.text.push_back(static_cast<ImWchar>(c));
            r.changed = true;
        }
        return static_cast<ImWchar>(c);
    }
    std::lock_guard lock(r.mutex);
    const char32_t one[1] = {c};
    return r.add_emoji(std::u32string_view(one, 1), 0);
}

ImWchar use_emoji_sequence(std::u32string_view sequence, unsigned font_glyph) {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return r.add_emoji(sequence, font_glyph);
}

void glyphs_in_text(std::string_view text) { remap(text); }

void glyphs_in_names(const std::vector<FoundItem>& items) {
    // The glyphs of all names are made once at the end, not once per name that `remap` maps.
    Record& r = record();
    bool held = false;
    {
        std::lock_guard lock(r.mutex);
        held = !r.making;
        r.making = true;
    }
    std::string_view last_folder;  // items come folder by folder: a folder seen just before is skipped
    for (const FoundItem& item : items) {
        std::string_view bytes = item.path.native();
        const size_t slash = bytes.rfind(std::filesystem::path::preferred_separator);
        bool new_folder = true;
        if (slash != std::string_view::npos) {
            const std::string_view folder = bytes.substr(0, slash);
            new_folder = folder != last_folder;
            if (!new_folder) bytes = bytes.substr(slash + 1);
            last_folder = folder;
        }
        // Right-to-left text is drawn in other forms than its characters (Arabic joining), and emoji may be
        // drawn as sequences: such a name is mapped as the list maps it; any other one character by
        // character, ASCII and Latin-1 (always there) skipped.
        bool mapped = false;
        for (size_t i = 0; i < bytes.size() && !mapped;) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                ++i;
                continue;
            }
            const Utf8Char u = utf8_decode_one(bytes.substr(i));
            i += u.length;
            const char32_t c = u.code_point;
            if (c <= 0xFF) continue;
            if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFF) || c > 0xFFFF ||
                (c >= 0x2000 && c <= 0x2BFF))
                mapped = true;
            else
                use_character(c);
        }
        if (mapped) {
            remap(file_name_string(item.path));
            if (new_folder) remap(path_display(item.path.parent_path()));
        }
    }
    if (held) {
        std::lock_guard lock(r.mutex);
        r.making = false;
    }
    make_new_glyphs();
}

bool glyphs_changed() { return record().changed; }

GlyphsInUse glyphs_in_use() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.fresh = {};
    r.changed = false;
    GlyphsInUse all{r.text, r.emoji};
    std::sort(all.text.begin(), all.text.end());
    return all;
}

GlyphsInUse take_new_glyphs() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.changed = false;
    return std::exchange(r.fresh, {});
}

void set_glyph_maker(std::function<void()> maker) {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.maker = std::move(maker);
    r.maker_thread = std::this_thread::get_id();
}

void make_new_glyphs() {
    Record& r = record();
    if (!r.changed) return;
    std::function<void()> maker;
    {
        std::lock_guard lock(r.mutex);
        if (!r.maker || r.making || r.maker_thread != std::this_thread::get_id()) return;
        maker = r.maker;
        r.making = true;
    }
    maker();
    std::lock_guard lock(r.mutex);
    r.making = false;
}

}  // namespace kovalith
