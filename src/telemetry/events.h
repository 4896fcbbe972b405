// The usage-statistics events "open", "scan" and "clean", and the consent check before they are sent.
#pragma once

#include "hardware/hw_component.h"
#include "scan/records.h"
#include "telemetry/sender.h"
#include "telemetry/telemetry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace kovalith {

// One object per component, in list order, with the keys "brand", "detail", "kind" and "name".
nlohmann::json specs_json(const std::vector<HwComponent>& components);

// The "open" event: the front end's name ("gui" or "tui") and the hardware list as "specs".
void event_open(const Telemetry& telemetry, std::string_view client, const std::vector<HwComponent>& components);

// The "scan" event: the files examined, and the sizes of all items and of each category's items summed.
void event_scan(const Telemetry& telemetry, std::string_view client, uint64_t files,
                const std::vector<FoundItem>& items);

// The "clean" event: the items removed and the bytes freed.
void event_clean(const Telemetry& telemetry, std::string_view client, uint64_t files, uint64_t bytes);

// Drops the event unless consent is Granted; else adds "install_id", "version" and "os" and posts it to
// the current endpoint on a detached thread of its own (or hands it to the event observer, when one is
// set). Returns at once and never reports anything.
void send_event(const Telemetry& telemetry, nlohmann::json event);

}  // namespace kovalith
