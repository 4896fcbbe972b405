// Building the statistics events and handing them to their sender threads.
#include "telemetry/events.h"

#include "platform/process.h"
#include "util/thread.h"
#include "util/text.h"
#include "util/version.h"

namespace kovalith {

namespace {

// Yields 0 for an empty list or when no item has the category.
uint64_t sum_sizes(const std::vector<FoundItem>& items, Category category) {
    uint64_t sum = 0;
    for (const auto& item : items) {
        if (item.category == category) sum += item.size;
    }
    return sum;
}

}  // namespace

nlohmann::json specs_json(const std::vector<HwComponent>& components) {
    auto specs = nlohmann::json::array();
    for (const auto& c : components) {
        specs.push_back({{"brand", lossy_utf8(c.brand)},
                         {"detail", lossy_utf8(c.detail)},
                         {"kind", lossy_utf8(c.kind)},
                         {"name", lossy_utf8(c.name)}});
    }
    return specs;
}

void event_open(const Telemetry& telemetry, std::string_view client, const std::vector<HwComponent>& components) {
    // The event is built whether or not consent is given; send_event adds the common keys, or
    // drops the event.
    nlohmann::json event = nlohmann::json::object();
    event["client"] = std::string(client);
    event["kind"] = "open";
    event["specs"] = specs_json(components);
    send_event(telemetry, std::move(event));
}

void event_scan(const Telemetry& telemetry, std::string_view client, uint64_t files,
                const std::vector<FoundItem>& items) {
    // The total covers every item, and each category key below sums only its own items. For
    // example, 100 bytes of Junk and 50 of Large give bytes 150, junk_bytes 100, large_bytes 50,
    // and 0 for the other two.
    uint64_t bytes = 0;
    for (const auto& item : items) bytes += item.size;
    nlohmann::json event = nlohmann::json::object();
    event["bytes"] = bytes;
    event["client"] = std::string(client);
    // Each category sum is its own pass, so the list is read five times in all.
    event["duplicate_bytes"] = sum_sizes(items, Category::Duplicate);
    event["files"] = files;
    event["junk_bytes"] = sum_sizes(items, Category::Junk);
    event["kind"] = "scan";
    event["large_bytes"] = sum_sizes(items, Category::Large);
    event["old_download_bytes"] = sum_sizes(items, Category::OldDownload);
    send_event(telemetry, std::move(event));
}

void event_clean(const Telemetry& telemetry, std::string_view client, uint64_t files, uint64_t bytes) {
    nlohmann::json event = nlohmann::json::object();
    event["bytes"] = bytes;
    event["client"] = std::string(client);
    event["files"] = files;
    event["kind"] = "clean";
    send_event(telemetry, std::move(event));
}

void send_event(const Telemetry& telemetry, nlohmann::json event) {
    // This check comes first, so under Declined or NotAsked no common key is added and the event
    // never reaches the observer or the network.
    if (telemetry.consent_state != ConsentState::Granted) return;
    event["install_id"] = telemetry.install_id;
    event["version"] = kVersion;
    event["os"] = os_name();
    // The observer is copied out under the sender's lock and called outside it; while one is set,
    // no thread is started.
    if (auto observer = event_observer()) {
        observer(event);
        return;
    }
    // The endpoint is read now, on the caller's thread, so a later set_stats_endpoint does not
    // redirect an event already handed over; the thread owns the moved event.
    spawn_detached([event = std::move(event), endpoint = stats_endpoint()]() mutable {
        post_event(std::move(event), std::move(endpoint));
    });
}

}  // namespace kovalith
