// Processes on Linux: posix_spawnp with an argument vector, pipes for the output, no shell.
#include "platform/process.h"

#include "util/thread.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace kovalith {

uint32_t process_id() { return static_cast<uint32_t>(getpid()); }

// With SIGXFSZ ignored, writing past the limit fails with EFBIG instead of ending the process.
void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

// /proc/self/exe is a link to the running executable. Reading it fails if /proc is not mounted.
std::optional<std::filesystem::path> current_exe() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe;
}

const char* open_program() { return "xdg-open"; }

const char* os_name() { return "linux"; }

namespace {

// The pointers point into `program` and `args`, so the vector is valid only while those strings
// live. posix_spawnp needs the null terminator.
std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts the child with standard input from /dev/null and the two output descriptors as given.
bool spawn_with(const std::string& program, const std::vector<std::string>& args, int out_fd, int err_fd,
                pid_t& pid) {
    // The actions run in the child in order: fd 0 from /dev/null, then the output descriptors
    // copied onto 1 and 2. A dup2 copy does not keep close-on-exec, so O_CLOEXEC pipe ends still
    // reach the child as 1 and 2, while the originals close at exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // The started program gets the file-size signal's default back: an ignored signal would be inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    auto argv = make_argv(program, args);
    // posix_spawnp searches PATH for `program` and returns an error number rather than setting
    // errno. A program that can't be found or run gives false here.
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

int wait_for(pid_t pid) {
    int status = 0;
    // Retries only when interrupted. Any other wait failure, and death by a signal, give -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessOutput run_capture(const std::string& program, const std::vector<std::string>& args) {
    ProcessOutput result;
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    pid_t pid = -1;
    const bool started = spawn_with(program, args, out_pipe[1], err_pipe[1], pid);
    // The parent's copies of the write ends must close, or the reads would never see end of file
    // and the loop would not end.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (started) {
        result.started = true;
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open_count = 2;
        char buffer[65536];
        // Both pipes are drained together so a child filling one pipe does not block while the
        // other is read. The loop ends once both reach end of file or fail.
        while (open_count > 0) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    --open_count;
                }
            }
        }
        // Waiting happens after the pipes close, so a child that ends early is still fully read
        // before it is reaped.
        result.exit_status = wait_for(pid);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
}

bool spawn_program(const std::string& program, const std::vector<std::string>& args) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return false;
    pid_t pid = -1;
    // Both output streams go to /dev/null. The parent's copy is closed because the child holds its
    // own.
    const bool started = spawn_with(program, args, null_fd, null_fd, pid);
    close(null_fd);
    if (!started) return false;
    // The wait runs in the background so the caller does not block, and the ended child does not
    // stay as a zombie.
    spawn_detached([pid] { wait_for(pid); });
    return true;
}

}  // namespace kovalith
