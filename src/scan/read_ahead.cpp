// Directory listings read ahead of the scan walk.
#include "scan/read_ahead.h"

#include <algorithm>
#include <system_error>

namespace kovalith {

namespace {

// Finished listings may hold this many entries before the helpers pause.
constexpr size_t kMaxBufferedEntries = 1 << 18;

}  // namespace

// The comparison is exact and case-sensitive, so "Node_Modules" is walked.
bool is_skipped_name(const std::string& name) { return name == "node_modules" || name == ".git"; }

// This runs without the mutex, both from `take` and from helper threads. It gives nothing when the
// tree cannot open the folder.
std::optional<Listing> ReadAhead::read_listing(const PendingListing& pending) {
    auto opened = tree_.open(pending.folder);
    if (!opened) return std::nullopt;
    const OpenFolder dir = std::move(*opened);
    Listing listing;
    listing.id = dir.id();
    listing.entries = dir.list();
    for (const DirEntry& entry : listing.entries) {
        const std::string& name = entry.name.native();
        if (name == ".git") listing.has_git = entry.info.kind != EntryKind::Link || dir.exists(entry.name);
        // Only real folders with names that are not skipped get a pending listing, in entry order.
        // The walk pairs these one to one with the folder entries it enters.
        if (entry.info.kind == EntryKind::Dir && !is_skipped_name(name)) {
            listing.subfolders.push_back(std::make_shared<PendingListing>(tree_.child(pending.folder, entry.name)));
        }
    }
    return listing;
}

ReadAhead::ReadAhead(size_t helpers) {
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads_.emplace_back([this] { helper(); });
        } catch (const std::system_error&) {
            // If no thread could be started, `threads_` stays empty. `queue_subfolders` then
            // queues nothing, and `take` lists every folder itself.
            break;  // fewer helpers; `take` reads what nobody else does
        }
    }
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        // `stopping_` is set under the lock, so a helper between its predicate check and its wait
        // cannot miss the notify.
        stopping_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_) thread.join();
}

std::shared_ptr<PendingListing> ReadAhead::submit(std::filesystem::path dir) {
    auto pending = std::make_shared<PendingListing>(tree_.root(std::move(dir), true));
    {
        std::lock_guard lock(mutex_);
        stack_.push_back(pending);
    }
    work_.notify_one();
    return pending;
}

void ReadAhead::queue_subfolders(const Listing& listing) {
    // With no helpers, pushing to the stack would only grow it, since nothing would ever pop it.
    if (listing.subfolders.empty() || threads_.empty()) return;
    size_t wake = 0;
    {
        std::lock_guard lock(mutex_);
        // Reverse order, so the first subfolder is on top: the order in which the walk needs them.
        for (auto it = listing.subfolders.rbegin(); it != listing.subfolders.rend(); ++it) stack_.push_back(*it);
        // At most one notify per idle helper. For example, 3 idle helpers and 10 new subfolders
        // give 3 notifies.
        wake = std::min(idle_, listing.subfolders.size());
    }
    for (size_t i = 0; i < wake; ++i) work_.notify_one();
}

std::optional<Listing> ReadAhead::take(const std::shared_ptr<PendingListing>& pending) {
    std::unique_lock lock(mutex_);
    // A listing still Queued is claimed and read here under the same lock. A helper that pops it
    // later skips it, so the walk never waits on a helper paused by a full buffer.
    if (pending->state == PendingListing::State::Queued) {
        pending->state = PendingListing::State::Claimed;
        lock.unlock();
        auto listing = read_listing(*pending);
        if (listing) queue_subfolders(*listing);
        return listing;
    }
    waiting_for_ = pending.get();
    done_.wait(lock, [&] { return pending->state == PendingListing::State::Done; });
    waiting_for_ = nullptr;
    // Only listings stored by a helper were added to `buffered_`, and only those are taken off
    // here.
    if (pending->listing) buffered_ -= pending->listing->entries.size();
    auto listing = std::move(pending->listing);
    pending->listing.reset();
    const bool wake = full_ && buffered_ < kMaxBufferedEntries;
    lock.unlock();
    if (wake) work_.notify_all();  // room in the buffer again
    return listing;
}

void ReadAhead::helper() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // `idle_` counts the helpers blocked in `wait`. It bounds the notifies in
        // `queue_subfolders`.
        ++idle_;
        work_.wait(lock, [&] {
            full_ = buffered_ >= kMaxBufferedEntries;
            return stopping_ || (!stack_.empty() && !full_);
        });
        --idle_;
        if (stopping_) return;
        // The stack is taken from the back. The first subfolder of the latest listing comes out
        // next, matching the pre-order walk.
        auto pending = std::move(stack_.back());
        stack_.pop_back();
        if (pending->state != PendingListing::State::Queued) continue;  // the walk read it itself
        pending->state = PendingListing::State::Claimed;
        lock.unlock();
        auto listing = read_listing(*pending);
        if (listing) queue_subfolders(*listing);
        lock.lock();
        // The limit is checked only before a helper pops. One listing can therefore push
        // `buffered_` past 1 << 18; at 262143 plus 1000 entries, it reaches 263143.
        if (listing) buffered_ += listing->entries.size();
        pending->listing = std::move(listing);
        pending->state = PendingListing::State::Done;
        // `done_` is notified only when the walk waits for exactly this listing.
        if (waiting_for_ == pending.get()) done_.notify_one();
    }
}

}  // namespace kovalith
