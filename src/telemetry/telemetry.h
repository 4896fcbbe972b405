// The statistics settings: install id and consent, kept in the file "telemetry" of the data folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kovalith {

enum class ConsentState : uint8_t { Declined = 0, Granted = 1, NotAsked = 2 };

struct Telemetry {
    std::string install_id;  // anonymous installation id; as generated, a UUID version 4
    ConsentState consent_state = ConsentState::NotAsked;

    bool operator==(const Telemetry&) const = default;
};

// A new random UUID version 4 from the system's secure generator: 36 characters, lower-case hexadecimal
// digits grouped 8-4-4-4-12 by hyphens. Ends the program with a message when the generator fails.
std::string new_install_id();

// The settings as read from the content of the file: line 1 is the id (verbatim; a new id when empty
// or missing), line 2 exactly "yes-hw" or "no" gives the answer, anything else NotAsked. A line ends at a
// line feed, and a carriage return just before it is dropped; later lines are ignored.
Telemetry parse_telemetry(std::string_view content);

// The file's written form: the id, a line feed, "yes-hw" or "no", a line feed. Only for a given answer.
std::string telemetry_file_text(const Telemetry& telemetry);

// Reads the file "telemetry" of the data folder. A missing data folder or a missing, unreadable or
// non-UTF-8 file reads as empty: a new id that lives in memory only, and NotAsked. Writes nothing.
Telemetry load_telemetry();

// Stores the answer: sets the consent first (it holds even when nothing can be written), then creates
// the data folder and replaces the file whole, so a crash never leaves half a file. Failures are ignored.
void set_consent(Telemetry& telemetry, bool yes);

}  // namespace kovalith
