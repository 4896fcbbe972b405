// The hardware page: the inventory and the disk speed test shown as lines of a fake terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app.h"
#include "gui_context.h"

namespace kovalith {

// A run of text in one colour.
struct TermSegment {
    std::string text;
    ImU32 colour = 0;
};

// One line of the terminal: its segments in order; a line without segments only adds a gap.
using TermLine = std::vector<TermSegment>;

// The text upper-cased by the Unicode rules, independent of the process's locale; ill-formed UTF-8 is read
// lossily.
std::string upper_case(std::string_view text);

// A kind label as the page shows it: every "i" becomes "İ", then the whole is upper-cased, so that
// "Bilgisayar" reads "BİLGİSAYAR" and "Ekran kartı" "EKRAN KARTI".
std::string kind_label(std::string_view kind);

// `text` followed by blanks up to `width` characters (code points), then nothing more; a longer text is
// kept whole.
std::string pad_right(std::string_view text, size_t width);

// The progress text of a running speed test at `progress` bytes written and read: the bar, the phase
// ("yazılıyor" below 1 GiB, else "okunuyor") and the phase's whole percent, as "[###.....] yazılıyor %15".
std::string speed_progress_text(uint64_t progress);

// A throughput as "{} MB/s": bytes per second divided by 10^6, rounded half away from zero.
std::string megabytes_per_second(double bytes_per_second);

// Every line of the page for the inventory and the speed test as they stand, from the prompt to the
// closing prompt, without the cursor.
std::vector<TermLine> hardware_lines(const HardwareView& hardware, const SpeedTestView& speed);

// How many lines the typing animation shows at `now`, the page having been entered at `opened_at`
// (both in seconds of the GUI's input clock): 25 a second, at least one.
size_t revealed_line_count(double now, double opened_at);

}  // namespace kovalith
