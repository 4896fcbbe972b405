// Reading and writing the statistics settings file, and the random install id.
#include "telemetry/telemetry.h"

#include "telemetry/data_folder.h"
#include "util/utf8.h"
#include "util/uuid.h"

#include <optional>

namespace kovalith {

namespace {

constexpr const char* kFileName = "telemetry";

// The next line of `rest`, which is advanced past it; nothing when `rest` is used up.
std::optional<std::string_view> next_line(std::string_view& rest) {
    if (rest.empty()) return std::nullopt;
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
        std::string_view line = rest;  // a final carriage return without a line feed stays
        rest = {};
        return line;
    }
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::string new_install_id() { return random_uuid_v4(); }

Telemetry parse_telemetry(std::string_view content) {
    Telemetry telemetry;
    const auto id = next_line(content);
    const auto answer = next_line(content);
    telemetry.install_id = id && !id->empty() ? std::string(*id) : new_install_id();
    if (answer == "no") {
        telemetry.consent_state = ConsentState::Declined;
    } else if (answer == "yes-hw") {
        telemetry.consent_state = ConsentState::Granted;
    } else {
        telemetry.consent_state = ConsentState::NotAsked;
    }
    return telemetry;
}

std::string telemetry_file_text(const Telemetry& telemetry) {
    const char* answer = telemetry.consent_state == ConsentState::Granted ? "yes-hw" : "no";
    return telemetry.install_id + "\n" + answer + "\n";
}

Telemetry load_telemetry() {
    std::string content;
    if (auto folder = data_folder()) {
        if (auto read = read_settings_file(*folder, kFileName)) content = std::move(*read);
    }
    return parse_telemetry(content);
}

void set_consent(Telemetry& telemetry, bool yes) {
    telemetry.consent_state = yes ? ConsentState::Granted : ConsentState::Declined;
    const auto folder = data_folder();
    if (!folder) return;
    (void)write_settings_file(*folder, kFileName, telemetry_file_text(telemetry), 0644);
}

}  // namespace kovalith
