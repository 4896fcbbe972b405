// Reading and writing the statistics settings file, and the random install id.
#include "telemetry/telemetry.h"

#include "telemetry/data_folder.h"
#include "util/text.h"
#include "util/uuid.h"


namespace kovalith {

namespace {

// The file's name inside the data folder, shared by load_telemetry and set_consent.
constexpr const char* kFileName = "telemetry";

}  // namespace

std::string new_install_id() { return random_uuid_v4(); }

Telemetry parse_telemetry(std::string_view content) {
    Telemetry telemetry;
    const auto lines = split_lines(content, CarriageReturns::DroppedBeforeFeed);
    // A missing line reads as empty: "abc\n" gives id "abc" and an empty answer, so NotAsked.
    const std::string_view id = lines.size() > 0 ? lines[0] : std::string_view();
    const std::string_view answer = lines.size() > 1 ? lines[1] : std::string_view();
    // A new id made here lives only in memory until set_consent writes the file.
    telemetry.install_id = !id.empty() ? std::string(id) : new_install_id();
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
    // NotAsked is written as "no". The only caller shown, set_consent, sets Granted or Declined
    // just before this call.
    const char* answer = telemetry.consent_state == ConsentState::Granted ? "yes-hw" : "no";
    return telemetry.install_id + "\n" + answer + "\n";
}

Telemetry load_telemetry() {
    std::string content;
    // Any failure leaves the content empty, which parses to a fresh id and NotAsked.
    if (auto folder = data_folder()) {
        if (auto read = read_settings_file(*folder, kFileName)) content = std::move(*read);
    }
    return parse_telemetry(content);
}

void set_consent(Telemetry& telemetry, bool yes) {
    // The consent is set before the folder lookup, so it holds in memory even when no data folder
    // is known.
    telemetry.consent_state = yes ? ConsentState::Granted : ConsentState::Declined;
    const auto folder = data_folder();
    if (!folder) return;
    (void)write_settings_file(*folder, kFileName, telemetry_file_text(telemetry), 0644);
}

}  // namespace kovalith
