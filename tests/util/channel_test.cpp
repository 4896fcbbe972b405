/*
 * Tests the pair from `make_channel`: a `Sender` whose `send` queues values and a `Receiver` that
 * reads them in order. `try_recv` returns an empty optional at once when nothing waits, and
 * `recv_for` waits at most the given time. Dropping one side closes the channel: the receiver
 * still drains values sent before, and `send` returns false once the receiver is gone.
 */
#include "util/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kovalith {

TEST(Channel, DeliversInOrderAndReadsEmptyWithoutBlocking) {
    auto [tx, rx] = make_channel<std::string>();
    EXPECT_FALSE(rx.try_recv().has_value());
    EXPECT_TRUE(tx.send("a"));
    EXPECT_TRUE(tx.send("b"));
    EXPECT_EQ(rx.try_recv(), "a");
    EXPECT_EQ(rx.try_recv(), "b");
    EXPECT_FALSE(rx.try_recv().has_value());
}

TEST(Channel, ClosedChannelReadsLikeEmpty) {
    auto [tx, rx] = make_channel<int>();
    {
        // Moving the sender into this scope ends it at the closing brace, after one send.
        Sender<int> gone = std::move(tx);
        gone.send(1);
    }
    EXPECT_EQ(rx.try_recv(), 1);
    EXPECT_FALSE(rx.try_recv().has_value());
    EXPECT_FALSE(rx.recv_for(std::chrono::milliseconds(1)).has_value());
}

TEST(Channel, SendFailsOnceReceiverIsGone) {
    auto [tx, rx] = make_channel<int>();
    EXPECT_TRUE(tx.send(1));
    { Receiver<int> dropped = std::move(rx); }
    EXPECT_FALSE(tx.send(2));
}

TEST(Channel, ManyProducersLoseNothing) {
    auto [tx, rx] = make_channel<int>();
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([tx = tx, t] {
            // Each thread sends from its own copy of tx; the values t * 1000 + i cover 0..3999
            // exactly once.
            for (int i = 0; i < 1000; ++i) tx.send(t * 1000 + i);
        });
    }
    // All producers are joined first, so an empty `try_recv` means every value has arrived.
    for (auto& p : producers) p.join();
    std::vector<bool> seen(4000);
    int count = 0;
    while (auto v = rx.try_recv()) {
        seen[static_cast<size_t>(*v)] = true;
        ++count;
    }
    EXPECT_EQ(count, 4000);
    for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace kovalith
