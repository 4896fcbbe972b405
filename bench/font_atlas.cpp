// The font atlas of the desktop program: build time and size with the interface's characters alone, and
// after a list of names in other scripts and with emoji brought theirs. Prints its own figures.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <imgui.h>

#include "emoji.h"
#include "fonts.h"

namespace {

void measure(const char* what, int runs) {
    std::vector<double> ms;
    int width = 0, height = 0, glyphs = 0;
    for (int run = 0; run < runs; ++run) {
        ImFontAtlas atlas;
        // Processor time, which the other work of a shared machine disturbs less than wall time.
        const std::clock_t start = std::clock();
        const kovalith::FontSet fonts = kovalith::load_fonts(atlas);
        ms.push_back(double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
        unsigned char* pixels = nullptr;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        glyphs = 0;
        for (const ImFont* f : atlas.Fonts) glyphs += f->Glyphs.Size;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s build %7.1f ms CPU (median of %d)  atlas %d x %d  RGBA %.1f MiB  glyphs %d\n", what, ms[ms.size() / 2], runs, width,
                height, double(width) * height * 4 / (1024.0 * 1024.0), glyphs);
}

}  // namespace

// Arguments: the number of builds to time (5 unless given), then "interface" or "names" for only one of
// the two cases, so that an instruction counter (valgrind --tool=callgrind) can count each on its own.
int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only != "names") measure("interface characters only (start-up)", runs);
    if (only == "interface") return 0;
    for (const char* name : {"Документы Отчёт за год.txt", "Ελληνικά αρχεία.pdf", "中文文件夹 报告.doc",
                             "日本語ファイル.txt", "ملف عربي.zip", "Azərbaycan.txt", "tatil 😀🎉 👍🏽.jpg"})
        kovalith::remap(name);
    measure("with 7 names: Cyrillic, Greek, CJK, Arabic, ə, emoji", runs);
    return 0;
}
