// Drawing of the terminal program's screen into a cell buffer.
#include "screen.h"

#include <algorithm>
#include <optional>
#include <span>

#include "grapheme.h"
#include "platform/path_text.h"
#include "tui_app.h"
#include "util/size_text.h"
#include "util/text.h"
#include "widgets.h"

namespace kovalith {

namespace {

// One key hint: its full text, a shorter one for narrow consoles, and whether it may be left out when
// even the short texts do not fit.
struct Hint {
    const char* text;
    const char* short_text;
    bool optional;
};

// The hints of the main screen, in their order; joined by two spaces they are the whole help text.
const Hint kHints[] = {
    {"↑↓ gezin", "↑↓ gezin", false},
    {"boşluk seç", "boşluk seç", false},
    {"a/n tümü/hiçbiri", "a/n tümü/hiç", true},
    {"←→ kategori", "←→ kategori", true},
    {"d temizle", "d temizle", false},
    {"D hepsini kalıcı sil", "D kalıcı sil", false},
    {"r yeniden tara", "r tara", true},
    {"t istatistik", "t istatistik", true},
    {"q çık", "q çık", false},
};

// While a dialog is open only its own keys count.
const Hint kConsentHints[] = {{"e evet", "e evet", false}, {"h hayır", "h hayır", false}};
const Hint kConfirmHints[] = {{"e evet", "e evet", false}, {"başka bir tuş vazgeç", "başka tuş vazgeç", false}};

constexpr int kHelpRows = 2;
constexpr const char* kHintGap = "  ";

const char* const kConsentText =
    "Anonim kullanım istatistikleri (dosya sayısı, boyut, işletim sistemi) ve donanım bilgileri\n"
    "(işlemci, bellek, disk, ekran kartı, pil: marka, model, doluluk) gönderilsin mi?\n"
    "Dosya adları, yollar, seri numaraları ve kullanıcı adı asla gönderilmez.  [e]vet / [h]ayır";

size_t char_count(const std::string& text) { return utf8_char_count(text); }

std::string pad_left(const std::string& text, size_t width) {
    const size_t n = char_count(text);
    return n >= width ? text : std::string(width - n, ' ') + text;
}

std::string pad_right(const std::string& text, size_t width) {
    const size_t n = char_count(text);
    return n >= width ? text : text + std::string(width - n, ' ');
}

std::string title_text(const TuiApp& app) {
    std::string suffix;
    if (app.scan_job) {
        if (app.phase == ScanPhase::Comparing)
            suffix = "  — kopyalar karşılaştırılıyor…";
        else
            suffix = "  — taranıyor… " + std::to_string(app.scan_job->files_seen->load()) + " dosya";
    } else if (app.clean_job) {
        suffix = "  — siliniyor… " + std::to_string(app.clean_job->progress->load()) + "/" +
                 std::to_string(app.clean_job->total);
    }
    return "Kovalith by orsaley  " + path_display(app.folder) + suffix;
}

std::string dialog_text(const TuiApp& app) {
    const Totals totals = app.items.selected();
    switch (app.dialog) {
        case TuiDialog::Consent: return kConsentText;
        case TuiDialog::ConfirmClean:
            return std::to_string(totals.count) + " öğe (" + format_size(totals.bytes) +
                   ") temizlenecek: gereksiz dosyalar kalıcı silinir, diğerleri çöp kutusuna taşınır. "
                   "Emin misiniz? [e/h]";
        case TuiDialog::ConfirmPermanent:
            return std::to_string(totals.count) + " dosya (" + format_size(totals.bytes) +
                   ") KALICI olarak silinecek, geri alınamaz! Emin misiniz? [e/h]";
        case TuiDialog::Closed: break;
    }
    return {};
}

void draw_list(TuiApp& app, CellBuffer& frame, const Rect& area) {
    render_block(frame, area);
    const std::vector<size_t>& rows = visible_indices(app, app.current_category());
    ListState state{app.cursor, app.list_offset};
    render_list(frame, block_inner(area), rows.size(),
                [&app, &rows](size_t row) { return row_text(app.items[rows[row]]); }, state);
    app.cursor = state.selected;
    app.list_offset = state.offset;
}

// The pop-up's lines for a box `width` columns wide: the text wrapped at word boundaries.
std::vector<std::string> popup_lines(const std::string& text, int width) { return wrap_text(text, width - 2); }

// The pop-up over the middle of the screen: 70 % of the width and five rows, grown (to the whole width
// but a column on either side, and the rows above the key hints) until the whole text shows. Where even
// that is too small, its last line, which holds the question and its keys, still shows.
void draw_popup(const TuiApp& app, CellBuffer& frame, int hint_rows) {
    const std::string text = dialog_text(app);
    const Rect whole = frame.area();
    Rect band = split(whole, Direction::Vertical, {Constraint::fill(), Constraint::length(5), Constraint::fill()})[1];
    Rect area = split(band, Direction::Horizontal,
                      {Constraint::percentage(15), Constraint::percentage(70), Constraint::fill()})[1];
    std::vector<std::string> lines = popup_lines(text, area.width);
    if (static_cast<int>(lines.size()) > area.height - 2) {
        const int wide = std::max(area.width, whole.width - 2);
        lines = popup_lines(text, wide);
        const Rect above_hints{0, 0, whole.width, std::max(whole.height - hint_rows, 0)};
        const int height = std::min(static_cast<int>(lines.size()) + 2, above_hints.height);
        band = split(above_hints, Direction::Vertical,
                     {Constraint::fill(), Constraint::length(height), Constraint::fill()})[1];
        area = split(band, Direction::Horizontal,
                     {Constraint::fill(), Constraint::length(wide), Constraint::fill()})[1];
    }
    render_clear(frame, area);
    render_block(frame, area, " Onay ");
    const Rect inner = block_inner(area);
    if (inner.height <= 0) return;
    if (static_cast<int>(lines.size()) > inner.height) {
        std::string last = lines.back();
        lines.resize(static_cast<size_t>(inner.height) - 1);
        lines.push_back(std::move(last));
    }
    for (size_t i = 0; i < lines.size(); ++i)
        frame.put_text(inner.x, inner.y + static_cast<int>(i), lines[i], kAttrNone, inner.right());
}

// The hints laid out in rows of `width` columns, whole hints only, two spaces apart; nothing when more
// than `rows` rows are needed.
std::optional<std::vector<std::string>> lay_out_hints(const std::vector<std::string>& hints, int width, int rows) {
    std::vector<std::string> lines;
    int used = 0;
    for (const std::string& hint : hints) {
        const int w = text_width(hint);
        if (!lines.empty() && used + 2 + w <= width) {
            lines.back() += kHintGap + hint;
            used += 2 + w;
            continue;
        }
        if (static_cast<int>(lines.size()) == rows || w > width) return std::nullopt;
        lines.push_back(hint);
        used = w;
    }
    return lines;
}

}  // namespace

std::vector<std::string> help_lines(TuiDialog dialog, int width) {
    std::span<const Hint> hints = kHints;
    if (dialog == TuiDialog::Consent) hints = kConsentHints;
    if (dialog == TuiDialog::ConfirmClean || dialog == TuiDialog::ConfirmPermanent) hints = kConfirmHints;
    const auto texts = [&](bool shorter, bool all) {
        std::vector<std::string> out;
        for (const Hint& hint : hints)
            if (all || !hint.optional) out.push_back(shorter ? hint.short_text : hint.text);
        return out;
    };
    const std::vector<std::string> full = texts(false, true);
    if (std::optional<std::vector<std::string>> two = lay_out_hints(full, width, kHelpRows)) return *two;
    // The shorter texts; then, while they need more rows, without the hints that can be spared, the
    // last of them first.
    std::vector<bool> keep(hints.size(), true);
    for (size_t spare = hints.size();;) {
        std::vector<std::string> picked;
        for (size_t i = 0; i < hints.size(); ++i)
            if (keep[i]) picked.push_back(hints[i].short_text);
        if (std::optional<std::vector<std::string>> fits = lay_out_hints(picked, width, kHelpRows)) return *fits;
        while (spare > 0 && !hints[spare - 1].optional) --spare;
        if (spare == 0) break;
        keep[--spare] = false;
    }
    // Too narrow for any layout: the short texts, cut at the edge.
    std::string joined;
    for (const std::string& text : texts(true, false)) joined += (joined.empty() ? "" : kHintGap) + text;
    return {joined};
}

void draw(TuiApp& app, CellBuffer& frame) {
    const std::vector<std::string> help = help_lines(app.dialog, frame.width());
    const std::vector<Rect> bands =
        split(frame.area(), Direction::Vertical,
              {Constraint::length(1), Constraint::length(1), Constraint::fill(), Constraint::length(1),
               Constraint::length(static_cast<int>(help.size()))});
    const auto line = [&frame](const Rect& band, const std::string& text, uint8_t attrs) {
        if (band.height > 0) frame.put_text(band.x, band.y, text, attrs, band.right());
    };
    line(bands[0], title_text(app), kAttrBold);
    render_tabs(frame, bands[1], tab_titles(app.items), app.tab);
    draw_list(app, frame, bands[2]);
    const Totals totals = app.items.selected();
    line(bands[3],
         "Seçili: " + std::to_string(totals.count) + " dosya — Kazanılacak alan: " + format_size(totals.bytes) +
             "   " + app.status,
         kAttrBold);
    for (size_t i = 0; i < help.size() && static_cast<int>(i) < bands[4].height; ++i)
        frame.put_text(bands[4].x, bands[4].y + static_cast<int>(i), help[i], kAttrDim, bands[4].right());
    if (app.dialog != TuiDialog::Closed) draw_popup(app, frame, bands[4].height);
}

std::vector<std::string> tab_titles(const ResultList& items) {
    std::vector<std::string> titles;
    for (Category category : kCategories) titles.push_back(tab_title(items, category));
    return titles;
}

std::string tab_title(const ResultList& items, Category category) {
    const Totals found = items.found(category);
    return std::string(category_title(category)) + " (" + std::to_string(found.count) + ", " +
           format_size(found.bytes) + ")";
}

const std::vector<size_t>& visible_indices(const TuiApp& app, Category category) { return app.items.rows(category); }

std::string row_text(const FoundItem& item) {
    std::string text = item.selected ? "[x] " : "[ ] ";
    text += pad_left(format_size(item.size), 10) + "  ";
    if (item.group != 0) text += "#" + pad_right(std::to_string(item.group), 4) + " ";
    return text + path_display(item.path);
}

}  // namespace kovalith
