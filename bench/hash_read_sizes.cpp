// Measures the cost of digesting files with SHA-256 through read buffers of several sizes: the processor
// time (user and system) and wall time of reading every regular file below a folder once per size,
// each file in full, on one thread and on several. Used to choose the scan's read buffer.
//
// Usage: hash_read_sizes FOLDER [THREADS [ROUNDS]]   (THREADS default 1, ROUNDS default 3; medians)
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

double cpu_seconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Digests every file once through a buffer of `buffer_size` bytes; returns the number of read calls.
uint64_t digest_all(const std::vector<std::string>& files, size_t buffer_size, unsigned threads) {
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> reads{0};
    auto worker = [&] {
        std::vector<unsigned char> buffer(buffer_size);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        uint64_t own = 0;
        for (size_t i = next++; i < files.size(); i = next++) {
            const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
            for (;;) {
                const ssize_t n = read(fd, buffer.data(), buffer.size());
                ++own;
                if (n <= 0) break;
                EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(n));
            }
            unsigned char digest[32];
            unsigned int length = 0;
            EVP_DigestFinal_ex(ctx, digest, &length);
            close(fd);
        }
        EVP_MD_CTX_free(ctx);
        reads += own;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& thread : pool) thread.join();
    return reads;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: hash_read_sizes FOLDER [THREADS [ROUNDS]]\n");
        return 2;
    }
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::max(1, std::atoi(argv[2]))) : 1;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::vector<std::string> files;
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files.push_back(entry.path().string());
            bytes += entry.file_size();
        }
    }
    std::printf("%zu files, %.2f GB, %u thread(s), %d rounds, medians\n", files.size(), static_cast<double>(bytes) / 1e9,
                threads, rounds);
    const size_t sizes[] = {8 << 10, 16 << 10, 32 << 10, 64 << 10, 128 << 10, 256 << 10, 512 << 10, 1 << 20};
    digest_all(files, 1 << 20, threads);  // warm the page cache
    std::vector<std::vector<double>> wall(std::size(sizes)), cpu(std::size(sizes));
    std::vector<uint64_t> reads(std::size(sizes));
    for (int round = 0; round < rounds; ++round) {
        for (size_t s = 0; s < std::size(sizes); ++s) {  // sizes interleaved, round by round
            const double cpu_start = cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            reads[s] = digest_all(files, sizes[s], threads);
            wall[s].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            cpu[s].push_back(cpu_seconds() - cpu_start);
        }
    }
    std::printf("%10s %12s %10s %10s\n", "buffer", "read calls", "wall s", "cpu s");
    for (size_t s = 0; s < std::size(sizes); ++s) {
        std::printf("%7zu KiB %12llu %10.3f %10.3f\n", sizes[s] >> 10, static_cast<unsigned long long>(reads[s]),
                    median(wall[s]), median(cpu[s]));
    }
    return 0;
}
