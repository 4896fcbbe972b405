// Directory listings read ahead of the scan walk on a few helper threads.
#pragma once

#include "platform/dir_listing.h"
#include "platform/folder_tree.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kovalith {

// True for the names the scan never enters or counts: "node_modules" and ".git", compared exactly.
bool is_skipped_name(const std::string& name);

// One folder's listing, read completely in one go so that its handle is closed at once.
struct Listing {
    NodeId id;                      // the listed folder's own identity, as it was opened
    std::vector<DirEntry> entries;  // listing order; entries whose metadata cannot be read are left out
    bool has_git = false;           // an entry ".git" exists (a link counts when its target exists)
    // One pending listing per entry that the walk enters (a folder, not a link, not a skipped
    // name), in entry order.
    std::vector<std::shared_ptr<struct PendingListing>> subfolders;
};

struct PendingListing {
    explicit PendingListing(FolderRef f) : folder(std::move(f)) {}
    FolderRef folder;  // a root (a link there is followed) or a subfolder known by its name
    enum class State { Queued, Claimed, Done } state = State::Queued;
    std::optional<Listing> listing;  // nothing when the folder cannot be listed
};

// Lists folders before the walk reaches them, depth first so that the helpers stay just ahead of a
// pre-order walk. Every folder below a root is opened relative to its parent through one folder tree,
// so neither depth nor path length is limited and the descriptors open stay bounded; the listings
// waiting to be taken are bounded too. The result of `take` is the same as listing the folder at that
// moment.
class ReadAhead {
public:
    // Starts up to `helpers` threads; with none, `take` lists every folder itself.
    explicit ReadAhead(size_t helpers);
    ~ReadAhead();  // stops and joins the helpers
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Queues the root folder for listing (a link there is followed) and returns its handle.
    // Subfolders are never reached through a link, even one put in place after their parent was listed.
    // Every handle must be gone before the ReadAhead.
    std::shared_ptr<PendingListing> submit(std::filesystem::path dir);

    // The folder's listing: waits for a helper that is reading it, or reads it now when no helper
    // has started. Nothing when it cannot be listed. Its subfolders are queued for the helpers.
    std::optional<Listing> take(const std::shared_ptr<PendingListing>& pending);

private:
    void helper();
    std::optional<Listing> read_listing(const PendingListing& pending);
    void queue_subfolders(const Listing& listing);

    FolderTree tree_;  // declared first: outlives every listing handle

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::shared_ptr<PendingListing>> stack_;
    size_t buffered_ = 0;  // entries of finished listings not yet taken
    bool full_ = false;    // helpers wait until the walk takes some of them
    size_t idle_ = 0;      // helpers waiting for work
    const PendingListing* waiting_for_ = nullptr;  // the listing the walk waits for
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace kovalith
