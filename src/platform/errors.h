// Error values of failed operating-system calls, and their texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovalith {

// The system's message for the error code, then " (os error ", the code in decimal and ")".
std::string os_error_text(int code);

// A failed operation: the system's error code and the text a user is shown, formatted once when the
// value is made. A failure of no particular system kind has code 0 and a text of its own.
class SystemError {
public:
    // The failure the system reported as `code` (not 0); its text is `os_error_text(code)`.
    explicit SystemError(int code) : code_(code), text_(os_error_text(code)) {}

    // A failure that no system code describes, such as "no config folder".
    static SystemError other(std::string text) { return SystemError(0, std::move(text)); }

    int code() const { return code_; }
    const std::string& text() const { return text_; }

    bool operator==(const SystemError&) const = default;

private:
    SystemError(int code, std::string text) : code_(code), text_(std::move(text)) {}
    int code_;
    std::string text_;
};

// From the shape "system error code, 0 on success": nothing for 0, else the error.
inline std::optional<SystemError> system_error(int code) {
    if (code == 0) return std::nullopt;
    return SystemError(code);
}

// The outcome of an operation that gives a value: the value, or the error that prevented it.
template <typename T>
class SystemResult {
public:
    SystemResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    SystemResult(SystemError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when `ok()`.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only when not `ok()`.
    const SystemError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, SystemError> state_;
};

}  // namespace kovalith
