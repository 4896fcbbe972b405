// The HTTPS sender of usage-statistics events, its endpoint and an observer of what is sent.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace kovalith {

struct StatsEndpoint {
    std::string url;      // full address of the endpoint, "https://HOST/api/events"
    std::string ca_file;  // certificates to trust instead of the system's; empty for the system's store
};

// Where events go. By default the build's statistics host (KOVALITH_STATS_HOST) over HTTPS with the
// system's certificates; tests point it elsewhere with set_stats_endpoint. Safe from any thread.
StatsEndpoint stats_endpoint();
void set_stats_endpoint(StatsEndpoint endpoint);

// Replaces the network for tests of callers: while an observer is set, every event that passes the
// consent check, complete with the common keys, goes to it on the caller's thread instead of a sender
// thread. Empty (the default) for none.
using EventObserver = std::function<void(const nlohmann::json& event)>;
void set_event_observer(EventObserver observer);
// The observer currently set; empty for none.
EventObserver event_observer();

// The event's body: compact JSON, keys in sorted order, characters outside ASCII as raw UTF-8 (a string
// that is not UTF-8 has its bad bytes replaced by U+FFFD rather than failing).
std::string event_text(const nlohmann::json& event);

// One HTTPS POST of the event's text to the endpoint with "Content-Type: application/json", the server's
// certificate verified. Blocks until done; every failure and the response are dropped; nothing is retried.
void post_event(nlohmann::json event, StatsEndpoint endpoint);

}  // namespace kovalith
