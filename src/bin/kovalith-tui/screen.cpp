// Drawing of the terminal program's screen into a cell buffer.
#include "screen.h"

#include "platform/path_text.h"
#include "tui_app.h"
#include "util/size_text.h"
#include "util/text.h"
#include "widgets.h"

namespace kovalith {

namespace {

const char* const kHelp =
    "↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle  D hepsini kalıcı sil  r yeniden tara"
    "  t istatistik  q çık";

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

void draw_popup(const TuiApp& app, CellBuffer& frame) {
    const Rect band = split(frame.area(), Direction::Vertical,
                            {Constraint::fill(), Constraint::length(5), Constraint::fill()})[1];
    const Rect area = split(band, Direction::Horizontal,
                            {Constraint::percentage(15), Constraint::percentage(70), Constraint::fill()})[1];
    render_clear(frame, area);
    render_block(frame, area, " Onay ");
    render_paragraph(frame, block_inner(area), dialog_text(app));
}

}  // namespace

void draw(TuiApp& app, CellBuffer& frame) {
    const std::vector<Rect> bands =
        split(frame.area(), Direction::Vertical,
              {Constraint::length(1), Constraint::length(1), Constraint::fill(), Constraint::length(1),
               Constraint::length(1)});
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
    line(bands[4], kHelp, kAttrDim);
    if (app.dialog != TuiDialog::Closed) draw_popup(app, frame);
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
