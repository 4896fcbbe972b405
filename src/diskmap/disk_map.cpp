// The disk map's entry points: folders listed in parallel by a few threads that share one stack of
// folders to list, each folder finished by whichever thread completes its last subfolder.
#include "diskmap/disk_map.h"

#include "diskmap/folder_walk.h"
#include "platform/folder_tree.h"
#include "platform/path_text.h"
#include "platform/processors.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kovalith {

namespace {

// A listed folder waiting for its subfolders; the one that finishes last finishes it.
struct PendingFolder {
    DirNode node;
    PendingFolder* parent = nullptr;
    size_t slot = 0;                         // position among the parent's children
    std::atomic<size_t> remaining{0};        // subfolders not finished yet
};

// A folder to list, and where its finished node goes.
struct FolderTask {
    FolderRef folder;
    std::string name;
    PendingFolder* parent = nullptr;
    size_t slot = 0;
};

class ParallelWalk {
public:
    explicit ParallelWalk(const Counter& counter) : counter_(counter) {}
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    DirNode run(const std::filesystem::path& path, std::string name, unsigned threads) {
        // The root may be a link the user chose; below it nothing is reached through a link.
        std::optional<FolderTask> first = list(FolderTask{tree_.root(path, true), std::move(name), nullptr, 0});
        if (!first) return std::move(result_);
        tasks_.push_back(std::move(*first));  // no other thread runs yet
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer helpers; the calling thread still finishes the walk
            }
        }
        work();
        for (auto& helper : helpers) helper.join();
        return std::move(result_);
    }

private:
    // Takes folders off the shared stack until none is left and no thread is listing.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return !tasks_.empty() || busy_ == 0; });
            if (tasks_.empty()) {
                cv_.notify_all();
                return;
            }
            FolderTask task = std::move(tasks_.back());
            tasks_.pop_back();
            ++busy_;
            lock.unlock();
            list_chain(std::move(task));
            lock.lock();
            --busy_;
            if (busy_ == 0 && tasks_.empty()) cv_.notify_all();
        }
    }

    // Lists the folder, then one of its subfolders, and so on down, without a trip through the stack.
    void list_chain(FolderTask task) {
        std::optional<FolderTask> next = std::move(task);
        while (next) next = list(std::move(*next));
    }

    // Lists one folder and queues its subfolders but one, which it returns for the same thread to list
    // next; a folder without subfolders left to wait for is finished at once.
    std::optional<FolderTask> list(FolderTask task) {
        auto* folder = new PendingFolder;
        folder->parent = task.parent;
        folder->slot = task.slot;
        FolderListing listing;
        listing.node.name = std::move(task.name);
        auto opened = tree_.open(task.folder);
        OpenFolder dir = opened ? std::move(*opened) : OpenFolder();
        if (dir) list_folder(dir.list(), listing, counter_);

        // The subfolders are known to the tree before the folder is let go, so it keeps its descriptor.
        std::vector<FolderTask> queued;
        queued.reserve(listing.subfolders.size());
        for (auto& [slot, disk_name] : listing.subfolders) {
            queued.push_back(FolderTask{tree_.child(task.folder, std::move(disk_name)),
                                        std::move(listing.node.children[slot].name), folder, slot});
        }
        dir = OpenFolder();
        task.folder.reset();
        folder->node = std::move(listing.node);
        if (queued.empty()) {
            complete(folder);
            return std::nullopt;
        }
        folder->remaining.store(queued.size(), std::memory_order_relaxed);
        FolderTask own = std::move(queued.back());
        queued.pop_back();
        if (!queued.empty()) {
            {
                std::lock_guard lock(mutex_);
                for (auto& child : queued) tasks_.push_back(std::move(child));
            }
            if (queued.size() == 1) {
                cv_.notify_one();
            } else {
                cv_.notify_all();
            }
        }
        // `folder` may be finished and freed by another thread from here on.
        return own;
    }

    // Finishes the folder, moves it into its parent and, where it was the parent's last, goes on up.
    void complete(PendingFolder* folder) {
        for (;;) {
            finish_folder(folder->node);
            PendingFolder* parent = folder->parent;
            if (!parent) {
                result_ = std::move(folder->node);
                delete folder;
                return;
            }
            parent->node.children[folder->slot] = std::move(folder->node);
            delete folder;
            if (parent->remaining.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
            folder = parent;
        }
    }

    FolderTree tree_;  // outlives every folder of the walk
    const Counter& counter_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<FolderTask> tasks_;
    size_t busy_ = 0;
    DirNode result_;
};

}  // namespace

unsigned default_walk_threads() {
    return std::clamp(usable_processors(), 1u, 8u);
}

DirNode build_dir_node(const std::filesystem::path& path, std::string name, const Counter& counter,
                       unsigned threads) {
    return ParallelWalk(counter).run(path, std::move(name), std::max(1u, threads));
}

DirNode build_dir_node(const std::filesystem::path& path, std::string name, const Counter& counter) {
    return build_dir_node(path, std::move(name), counter, default_walk_threads());
}

DirNode build_diskmap(const std::filesystem::path& path, const Counter& counter) {
    return build_dir_node(path, path_display(path), counter);
}

}  // namespace kovalith
