// Builds a deterministic home-like test tree for the scan benchmarks.
//
// About 200,000 files in about 15,000 folders, heavy-tailed sizes (about 7 GB), about 8 % duplicate
// copies, near-duplicates that share length and first 64 KiB with another file but differ later,
// hidden folders holding about half of the files, ".git" and "node_modules" folders, junk-named files
// and a Downloads folder with old files. The same seed always gives the same tree.
//
// Usage: gen_tree TARGET [SCALE [sparse]]   (SCALE divides the file and folder counts; default 1; with
//        "sparse" every file only gets its length, without content: enough for the disk map, at no disk cost)
//        gen_tree TARGET chain DEPTH          (DEPTH nested folders "d", each with a 100-byte file, built
//        relative to open folders so that no path limit applies; at the bottom a junk file and two copies)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kSeed = 0x6b6f76616c697468ULL;
constexpr uint64_t kPrefix = 65536;

struct Random {
    uint64_t state;
    uint64_t next() {  // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
    uint64_t log_uniform(double lo, double hi) {
        return static_cast<uint64_t>(std::exp(std::log(lo) + unit() * (std::log(hi) - std::log(lo))));
    }
};

struct Area {
    const char* path;
    double file_share;
    const char* const* exts;
};

const char* const kDocExt[] = {".pdf", ".docx", ".txt", ".xlsx", ".odt", nullptr};
const char* const kPicExt[] = {".jpg", ".png", ".jpeg", nullptr};
const char* const kMusicExt[] = {".mp3", ".flac", ".ogg", nullptr};
const char* const kVideoExt[] = {".mp4", ".mkv", nullptr};
const char* const kCodeExt[] = {".js", ".ts", ".json", ".md", ".c", ".h", ".py", nullptr};
const char* const kBlobExt[] = {"", ".bin", ".dat", ".db", ".sqlite", nullptr};
const char* const kDownloadExt[] = {".zip", ".pdf", ".deb", ".iso", ".tar.gz", ".exe", nullptr};

const Area kAreas[] = {
    {"Documents", 0.11, kDocExt},   {"Pictures", 0.08, kPicExt},   {"Music", 0.04, kMusicExt},
    {"Videos", 0.01, kVideoExt},    {"Desktop", 0.02, kDocExt},    {"Downloads", 0.03, kDownloadExt},
    {"projects", 0.24, kCodeExt},   {".cache", 0.20, kBlobExt},    {".local/share", 0.12, kBlobExt},
    {".config", 0.10, kBlobExt},    {".npm/_cacache", 0.05, kBlobExt},
};

const char* const kWords[] = {"alpha", "belge", "proje", "arsiv", "yedek", "notlar", "foto", "tatil", "src",
                              "lib",   "data",  "cache", "temp",  "build", "2023",   "2024", "eski", "yeni"};

struct Folder {
    fs::path path;
    int depth;
};

struct FileSpec {
    fs::path path;
    uint64_t size;
    uint64_t content;   // content stream id
    uint64_t variant;   // 0, or a change after the first 64 KiB
    bool old;
};

uint64_t file_size(Random& r) {
    const double u = r.unit();
    if (u < 0.795) return r.log_uniform(40, 32768);
    if (u < 0.975) return r.log_uniform(32768, 131072);
    if (u < 0.9995) return r.log_uniform(131072, 1 << 20);
    return r.log_uniform(1 << 20, 16 << 20);
}

void write_at(int folder, const char* name, size_t size, char fill) {
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string content(size, fill);
    (void)!write(fd, content.data(), content.size());
    close(fd);
}

// TARGET/d/d/.../d, `depth` folders, made relative to the folder above.
int make_chain(const fs::path& target, size_t depth) {
    fs::create_directories(target);
    int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t level = 0; level < depth && fd >= 0; ++level) {
        write_at(fd, "f.txt", 100, 'f');
        const int next = mkdirat(fd, "d", 0755) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0) {
        std::fprintf(stderr, "gen_tree: the chain broke off\n");
        return 1;
    }
    write_at(fd, "trace.log", 2000, 'l');
    write_at(fd, "copy1.bin", 40000, 'c');
    write_at(fd, "copy2.bin", 40000, 'c');
    close(fd);
    std::printf("gen_tree: a chain of %zu folders in %s\n", depth, target.c_str());
    return 0;
}

void write_content(const FileSpec& spec, std::vector<char>& buffer) {
    std::ofstream out(spec.path, std::ios::binary | std::ios::trunc);
    Random stream{spec.content * 0x2545f4914f6cdd1dULL + 1};
    const uint64_t change_at =
        spec.variant ? kPrefix + (spec.variant * 7919) % (spec.size - kPrefix) : UINT64_MAX;
    uint64_t written = 0;
    while (written < spec.size) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), spec.size - written));
        for (size_t i = 0; i < n; i += 8) {
            const uint64_t word = stream.next();
            std::copy_n(reinterpret_cast<const char*>(&word), std::min<size_t>(8, n - i), buffer.data() + i);
        }
        if (change_at >= written && change_at < written + n) buffer[change_at - written] ^= static_cast<char>(spec.variant | 1);
        out.write(buffer.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_tree TARGET [SCALE [sparse]] | TARGET chain DEPTH\n");
        return 2;
    }
    const fs::path target = argv[1];
    if (fs::exists(target)) {
        std::fprintf(stderr, "gen_tree: %s exists; remove it first\n", target.c_str());
        return 2;
    }
    if (argc > 3 && std::string(argv[2]) == "chain") return make_chain(target, std::strtoull(argv[3], nullptr, 10));
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    const bool sparse = argc > 3 && std::string(argv[3]) == "sparse";
    const size_t total_files = static_cast<size_t>(200000 / scale);
    const size_t total_folders = static_cast<size_t>(15000 / scale);
    Random r{kSeed};

    // Folders: each area grows a random tree, a new folder hanging below a random earlier one.
    std::vector<std::vector<Folder>> area_folders;
    for (const Area& area : kAreas) {
        auto& folders = area_folders.emplace_back();
        folders.push_back({target / area.path, 1});
        if (std::string(area.path) == "projects") {
            // Eight repositories, each with its .git data and dependency folders.
            for (int repo = 0; repo < 8; ++repo) {
                const fs::path root = target / "projects" / ("repo" + std::to_string(repo));
                folders.push_back({root, 2});
                for (int k = 0; k < 16; ++k) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(r.below(256)));
                    folders.push_back({root / ".git/objects" / hex, 4});
                }
                folders.push_back({root / "node_modules", 3});
                for (int k = 0; k < 20; ++k) {
                    const fs::path pkg = root / "node_modules" / ("pkg" + std::to_string(k));
                    folders.push_back({pkg, 4});
                    folders.push_back({pkg / "node_modules" / "dep", 6});
                }
            }
        }
        const size_t count = static_cast<size_t>(static_cast<double>(total_folders) * area.file_share);
        while (folders.size() < count) {
            const Folder& parent = folders[r.below(folders.size())];
            if (parent.depth >= 12) continue;
            std::string name = kWords[r.below(std::size(kWords))] + std::string("_") + std::to_string(folders.size());
            if (r.below(100) == 0) name = "." + name;  // a hidden folder here and there
            folders.push_back({parent.path / name, parent.depth + 1});
        }
    }

    // Files: sizes from a heavy-tailed mix; some copies of earlier files and some near-copies.
    std::vector<FileSpec> files;
    files.reserve(total_files + 16);
    uint64_t next_content = 1;
    for (size_t a = 0; a < std::size(kAreas); ++a) {
        const Area& area = kAreas[a];
        const auto& folders = area_folders[a];
        const size_t count = static_cast<size_t>(static_cast<double>(total_files) * area.file_share);
        size_t exts = 0;
        while (area.exts[exts]) ++exts;
        for (size_t i = 0; i < count; ++i) {
            FileSpec spec;
            const fs::path& dir = folders[r.below(folders.size())].path;
            std::string name = "f" + std::to_string(files.size()) + area.exts[r.below(exts)];
            if (r.below(200) == 0) name += (r.below(2) ? ".log" : ".tmp");
            spec.path = dir / name;
            spec.old = std::string(area.path) == "Downloads" && r.below(10) < 6;
            const double u = r.unit();
            if (u < 0.08 && !files.empty()) {
                const FileSpec& original = files[r.below(files.size())];
                spec.size = original.size;
                spec.content = original.content;
                spec.variant = original.variant;
            } else if (u < 0.0835 && !files.empty()) {
                const FileSpec& base = files[r.below(files.size())];
                if (base.size > kPrefix + 16) {
                    spec.size = base.size;
                    spec.content = base.content;
                    spec.variant = base.variant + 1 + r.below(1000);
                } else {
                    spec.size = r.log_uniform(kPrefix + 1024, 1 << 20);
                    spec.content = next_content++;
                    spec.variant = 0;
                }
            } else {
                spec.size = file_size(r);
                spec.content = next_content++;
                spec.variant = 0;
            }
            files.push_back(std::move(spec));
        }
    }
    // A few big files, one of them above the large-file limit.
    const uint64_t big_sizes[] = {40ull << 20, 64ull << 20, 90ull << 20, 120ull << 20, 200ull << 20, 530ull << 20};
    for (size_t i = 0; i < std::size(big_sizes); ++i) {
        files.push_back({target / "Videos" / ("film" + std::to_string(i) + ".mkv"),
                         static_cast<uint64_t>(static_cast<double>(big_sizes[i]) / scale), next_content++, 0, false});
    }

    for (const auto& folders : area_folders) {
        for (const Folder& folder : folders) fs::create_directories(folder.path);
    }
    std::vector<char> buffer(1 << 20);
    uint64_t bytes = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const FileSpec& spec : files) {
        if (sparse) {
            std::ofstream{spec.path};
            fs::resize_file(spec.path, spec.size);
        } else {
            write_content(spec, buffer);
        }
        bytes += spec.size;
        if (spec.old) fs::last_write_time(spec.path, now - std::chrono::hours(24 * (100 + spec.content % 900)));
    }
    size_t folder_count = 0;
    for (const auto& folders : area_folders) folder_count += folders.size();
    std::printf("gen_tree: %zu files, %zu folders, %.2f GB in %s\n", files.size(), folder_count,
                static_cast<double>(bytes) / 1e9, target.c_str());
    return 0;
}
