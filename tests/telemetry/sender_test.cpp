// The HTTPS sender against a local server with a certificate made for the test.
#include "telemetry/events.h"

#include "platform/process.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace kovalith {

namespace {

// One request as the server handler saw it, copied out under the lock so that tests can read it
// after the handler has returned.
struct Request {
    std::string method;
    std::string path;
    std::string content_type;
    std::string body;
};

// An HTTPS server on 127.0.0.1 with a fresh self-signed certificate; records every request it gets.
class SenderTest : public testing::Test {
protected:
    void SetUp() override {
        const auto made = run_capture(
            "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (dir / "key.pem").string(),
                        "-out", cert().string(), "-days", "30", "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        ASSERT_EQ(made.exit_status, 0) << made.err;
        server = std::make_unique<httplib::SSLServer>(cert().c_str(), (dir / "key.pem").c_str());
        ASSERT_TRUE(server->is_valid());
        // Allows a single request per connection, so each post opens a connection of its own.
        server->set_keep_alive_max_count(1);
        // cpp-httplib tries handlers in the order they were added, so this exact path wins over
        // the ".*" catch-alls below, which only record requests sent anywhere else.
        server->Post("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.status = status;
            if (endless_body) {
                // A body that goes on until the client leaves, or a minute has passed.
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                // The provider returns false, which ends the response, once the minute is up or
                // sink.write fails because the client has closed the connection.
                res.set_chunked_content_provider("application/octet-stream", [until](size_t, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, 'z');
                    return std::chrono::steady_clock::now() < until && sink.write(chunk.data(), chunk.size());
                });
            }
        });
        server->Post(".*", [this](const httplib::Request& req, httplib::Response&) { record(req); });
        server->Get(".*", [this](const httplib::Request& req, httplib::Response&) { record(req); });
        // Binds to any free port on loopback, so several test runs at once do not clash over a
        // fixed port.
        port = server->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The spin loop that follows keeps every test from posting before the server accepts
        // connections.
        listener = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        url = "https://127.0.0.1:" + std::to_string(port) + "/api/events";
    }

    // stop makes listen_after_bind return, so the join cannot hang. server is null when SetUp
    // failed before creating it.
    void TearDown() override {
        if (server) server->stop();
        if (listener.joinable()) listener.join();
    }

    std::filesystem::path cert() const { return dir / "cert.pem"; }

    // Handlers run on the server's threads, hence the lock. Anything other than POST /api/events
    // goes to stray, not requests, and only real events wake wait_for.
    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        if (req.path != "/api/events" || req.method != "POST") {
            stray.push_back(req.method + " " + req.path);
            return;
        }
        requests.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
        arrived.notify_all();
    }

    // The requests once `count` have arrived, or those there are after ten seconds.
    std::vector<Request> wait_for(size_t count) {
        std::unique_lock lock(mutex);
        // The predicate is checked again after every wakeup and also returns at once if the
        // requests came in before the wait began. A copy is returned, so the caller reads it
        // without holding the lock.
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return requests.size() >= count; });
        return requests;
    }

    size_t count() {
        std::lock_guard lock(mutex);
        return requests.size();
    }

    test::TempDir dir;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;
    int status = 200;
    bool endless_body = false;
    std::string url;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Request> requests;
    std::vector<std::string> stray;
};

const Telemetry kGranted{"id-1", ConsentState::Granted};

}  // namespace

TEST_F(SenderTest, PostsTheBodyAsJsonToTheEventsPath) {
    const nlohmann::json event = {{"kind", "clean"}, {"bytes", 5}, {"name", "İşlemci"}};
    // The endpoint is a URL plus a CA file; the test certificate is the only trust anchor given.
    post_event(event, {url, cert().string()});
    const auto got = wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/api/events");
    EXPECT_EQ(got[0].content_type, "application/json");
    // The keys are sorted and the non-ASCII text travels as raw UTF-8.
    EXPECT_EQ(got[0].body, "{\"bytes\":5,\"kind\":\"clean\",\"name\":\"İşlemci\"}");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(stray.empty());
}

TEST_F(SenderTest, SendEventPostsOnlyWithConsentEachOnItsOwnThread) {
    set_stats_endpoint({url, cert().string()});
    event_clean({"id-2", ConsentState::Declined}, "gui", 9, 9);
    event_clean({"id-3", ConsentState::NotAsked}, "gui", 9, 9);
    // Each granted event is posted on its own thread, so the four may arrive in any order and are
    // compared as a set below; bytes 100 + i and files i make every body distinct.
    for (uint64_t i = 0; i < 4; ++i) event_clean(kGranted, "tui", i, 100 + i);
    const auto got = wait_for(4);
    ASSERT_EQ(got.size(), 4u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // room for a wrong request to arrive
    EXPECT_EQ(count(), 4u);
    std::set<std::string> bodies;
    for (const auto& r : got) bodies.insert(r.body);
    for (uint64_t i = 0; i < 4; ++i) {
        nlohmann::json expected = {{"bytes", 100 + i}, {"client", "tui"}, {"files", i}, {"install_id", "id-1"},
                                   {"kind", "clean"}, {"os", os_name()}, {"version", "0.3.0"}};
        EXPECT_EQ(bodies.count(event_text(expected)), 1u) << event_text(expected);
    }
}

TEST_F(SenderTest, ServerCertificateIsVerified) {
    // The test certificate is not in the system's store, and it does not name the host 127.0.0.2.
    post_event({{"kind", "open"}}, {url, ""});
    post_event({{"kind", "open"}}, {"https://127.0.0.2:" + std::to_string(port) + "/api/events", cert().string()});
    EXPECT_EQ(count(), 0u);
}

// The response is not downloaded: a server whose body never ends does not hold the sender.
TEST_F(SenderTest, AnEndlessResponseBodyIsNotDownloaded) {
    endless_body = true;
    // Run through std::async so that a sender still reading the body fails the 30-second wait and
    // does not block the assertion.
    auto posted = std::async(std::launch::async, [&] { post_event({{"kind", "scan"}}, {url, cert().string()}); });
    EXPECT_EQ(posted.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the sender is still reading the body";
    EXPECT_EQ(wait_for(1).size(), 1u);
}

// A 500 reply, a refused connection on port 1 and an unparsable URL must all return quietly. Only
// the first of them reaches the server, so the count stays at 1.
TEST_F(SenderTest, FailuresChangeNothingForTheCaller) {
    status = 500;
    post_event({{"kind", "scan"}}, {url, cert().string()});
    EXPECT_EQ(wait_for(1).size(), 1u);
    post_event({{"kind", "scan"}}, {"https://127.0.0.1:1/api/events", cert().string()});
    post_event({{"kind", "scan"}}, {"not a url", ""});
    EXPECT_EQ(count(), 1u);
}

}  // namespace kovalith
