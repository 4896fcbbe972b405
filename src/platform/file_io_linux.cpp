// File access on Linux through file descriptors.
#include "platform/file_io.h"

#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {

std::optional<File> File::open(const std::filesystem::path& path, Mode mode, int& error) {
    const int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    return File(fd);
}

long long File::read(void* buffer, size_t n, int& error) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

long long File::read_full(void* buffer, size_t n, int& error) {
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < n) {
        const long long got = read(bytes + done, n - done, error);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

bool File::write_all(const void* buffer, size_t n, int& error) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (n > 0) {
        const ssize_t put = ::write(fd_, bytes, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

bool File::sync(int& error) {
    if (::fsync(fd_) != 0) {
        error = errno;
        return false;
    }
    return true;
}

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}
File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    int error = 0;
    auto file = File::open(path, File::Mode::Read, error);
    if (!file) return std::nullopt;
    std::string content;
    char buffer[65536];
    for (;;) {
        const long long got = file->read(buffer, sizeof buffer, error);
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.append(buffer, static_cast<size_t>(got));
    }
}

int write_file_atomic(const std::filesystem::path& path, const std::string& content) {
    static std::atomic<unsigned> sequence{0};
    auto temp = path;
    temp += ".tmp-" + std::to_string(process_id()) + "-" + std::to_string(sequence++);
    int error = 0;
    {
        auto file = File::open(temp, File::Mode::WriteTruncate, error);
        if (!file) return error;
        if (!file->write_all(content.data(), content.size(), error) || !file->sync(error)) {
            ::unlink(temp.c_str());
            return error;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int create_folders(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec ? ec.value() : 0;
}

}  // namespace kovalith
