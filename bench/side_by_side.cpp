// Times commands side by side: a warm-up round, then rounds that run each command once in turn.
//
// Usage: side_by_side ROUNDS OURS_INDEX NAME=CMD [NAME=CMD ...]  (CMD split at blanks, no quoting)
// Prints the median, minimum and maximum wall time, the median processor time (user and system, of the
// command and its children) and the peak resident memory of each command, and
// the ratio of command number OURS_INDEX to the fastest command marked as a peer (name ending in "*").
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    std::vector<double> cpu_seconds;
    long peak_kib = 0;
    bool peer = false;
    bool failed = false;
};

bool run_once(Command& command) {
    std::vector<char*> argv;
    for (auto& arg : command.argv) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    command.seconds.push_back(seconds);
    const auto as_seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    command.cpu_seconds.push_back(as_seconds(usage.ru_utime) + as_seconds(usage.ru_stime));
    command.peak_kib = std::max(command.peak_kib, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: side_by_side ROUNDS OURS_INDEX NAME=CMD...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const size_t ours = static_cast<size_t>(std::atoi(argv[2]));
    std::vector<Command> commands;
    for (int i = 3; i < argc; ++i) {
        const std::string spec = argv[i];
        const size_t eq = spec.find('=');
        Command command;
        command.name = spec.substr(0, eq);
        if (!command.name.empty() && command.name.back() == '*') {
            command.peer = true;
            command.name.pop_back();
        }
        std::istringstream words(spec.substr(eq + 1));
        for (std::string w; words >> w;) command.argv.push_back(w);
        commands.push_back(std::move(command));
    }
    for (int round = 0; round <= rounds; ++round) {
        for (auto& command : commands) {
            if (!run_once(command)) command.failed = true;
            if (round == 0) {  // the warm-up round fills the page cache
                command.seconds.clear();
                command.cpu_seconds.clear();
            }
        }
        if (round > 0) std::fprintf(stderr, "round %d of %d done\n", round, rounds);
    }
    std::printf("%-10s %9s %9s %9s %9s %12s\n", "command", "median s", "min s", "max s", "cpu s", "peak MiB");
    double fastest_peer = 0;
    std::string fastest_name;
    for (const auto& c : commands) {
        const double m = median(c.seconds);
        std::printf("%-10s %9.3f %9.3f %9.3f %9.3f %12.1f%s\n", c.name.c_str(), m,
                    *std::min_element(c.seconds.begin(), c.seconds.end()),
                    *std::max_element(c.seconds.begin(), c.seconds.end()), median(c.cpu_seconds),
                    static_cast<double>(c.peak_kib) / 1024.0,
                    c.failed ? "  (exit status not 0)" : "");
        if (c.peer && (fastest_name.empty() || m < fastest_peer)) {
            fastest_peer = m;
            fastest_name = c.name;
        }
    }
    if (ours < commands.size() && !fastest_name.empty()) {
        std::printf("ratio %s / fastest peer (%s): %.2f\n", commands[ours].name.c_str(), fastest_name.c_str(),
                    median(commands[ours].seconds) / fastest_peer);
    }
    return 0;
}
