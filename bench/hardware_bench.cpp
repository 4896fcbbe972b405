// Hardware inventory timings: the whole query on this machine, and brand recognition per row.
#include "hardware/brand.h"
#include "hardware/hardware_query.h"
#include "platform/hardware_probe.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The full inventory of this machine: system files, the PCI name list, statvfs, the parser.
void BM_QueryHardware(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kovalith::query_hardware());
}
BENCHMARK(BM_QueryHardware)->Unit(benchmark::kMillisecond);

// The probe on a small fake system with two display controllers, so the PCI name list is loaded and
// searched on every call (this machine has no display controller of its own).
void BM_ProbeWithDisplayControllers(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kovalith-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path root = pattern;
    auto put = [&](const fs::path& file, const char* text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    put("sys/bus/pci/devices/0000:00:02.0/class", "0x030000\n");
    put("sys/bus/pci/devices/0000:00:02.0/vendor", "0x8086\n");
    put("sys/bus/pci/devices/0000:00:02.0/device", "0x3e92\n");
    put("sys/bus/pci/devices/0000:01:00.0/class", "0x030000\n");
    put("sys/bus/pci/devices/0000:01:00.0/vendor", "0x10de\n");
    put("sys/bus/pci/devices/0000:01:00.0/device", "0x2504\n");
    for (auto _ : state) benchmark::DoNotOptimize(kovalith::probe_hardware_reply(root));
    fs::remove_all(root);
}
BENCHMARK(BM_ProbeWithDisplayControllers)->Unit(benchmark::kMillisecond);

// One brand lookup as the hardware page does for every row on every frame.
void BM_DetectBrand(benchmark::State& state) {
    const char* texts[] = {"GenuineIntel Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz", " WDC WD10EZEX-08WN4A0",
                           "Debian GNU/Linux Debian GNU/Linux 12 (bookworm)", "VMware"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kovalith::detect_brand(texts[i++ % 4]));
}
BENCHMARK(BM_DetectBrand);

}  // namespace
