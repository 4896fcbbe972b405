// Posting statistics events with libcurl.
#include "telemetry/sender.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

#ifndef KOVALITH_STATS_HOST
#define KOVALITH_STATS_HOST "stats.kovalith.invalid"
#endif

namespace kovalith {

namespace {

// By default OpenSSL frees its global state when the program exits; a sender thread still in flight at
// that moment would then crash on the freed locks. The state is kept until the process is gone instead.
// Runs at start-up, before the program's own first use of OpenSSL.
[[maybe_unused]] const bool openssl_kept_until_exit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

struct SenderSettings {
    std::mutex mutex;
    StatsEndpoint endpoint{"https://" KOVALITH_STATS_HOST "/api/events", ""};
    EventObserver observer;
};

// Never destroyed, so a worker that sends while the program ends finds it intact.
SenderSettings& settings() {
    static auto* instance = new SenderSettings;
    return *instance;
}

// The response is never downloaded: the transfer stops as soon as the final status line and its headers
// are in, and should any body byte still arrive, at once. So a server that streams an endless body
// cannot keep a sender thread busy. Returning less than was given ends the transfer.
size_t stop_after_headers(char* data, size_t size, size_t count, void* curl) {
    const size_t length = size * count;
    const bool end_of_headers = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (!end_of_headers) return length;
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 ? 0 : length;  // an interim "100 Continue" is followed by the real status
}

size_t refuse_body(char*, size_t, size_t, void*) { return 0; }

}  // namespace

StatsEndpoint stats_endpoint() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    return s.endpoint;
}

void set_stats_endpoint(StatsEndpoint endpoint) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.endpoint = std::move(endpoint);
}

void set_event_observer(EventObserver observer) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.observer = std::move(observer);
}

EventObserver event_observer() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    return s.observer;
}

std::string event_text(const nlohmann::json& event) {
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void post_event(nlohmann::json event, StatsEndpoint endpoint) {
    static std::once_flag curl_ready;
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return;
    const std::string body = event_text(event);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, endpoint.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!endpoint.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, endpoint.ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, stop_after_headers);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, curl);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, refuse_body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get the resolver's signals
    (void)curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
}

}  // namespace kovalith
