// The front ends' session layer: the result list's kept totals, the selection carry-over, and applying
// scan and clean messages with their statistics events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scan/selection.h"
#include "session/result_list.h"
#include "session/selection_carry.h"
#include "session/session.h"
#include "telemetry/sender.h"
#include "test_support.h"

namespace kovalith {
namespace {

// Builds a test item. Size defaults to 100 bytes and group to 0, and stale_figures treats group 0
// as belonging to no duplicate group.
FoundItem item(std::string path, Category category, bool selected, uint64_t size = 100, uint64_t group = 0) {
    return FoundItem{std::move(path), size, group, selected, category};
}
// Duplicates default to 40000 bytes, so each selected copy shows in a byte total as a multiple of
// 40000 beside the small items.
FoundItem dup(std::string path, uint64_t group, bool selected, uint64_t size = 40000) {
    return item(std::move(path), Category::Duplicate, selected, size, group);
}

// The carry-over as the library's selection lookup of the previous list defines it: the reference the
// fast carry-over must agree with.
void carried_by_lookup(const std::vector<FoundItem>& previous, std::vector<FoundItem>& next) {
    const SelectionMap map = selection_map(previous);
    for (FoundItem& it : next) {
        // The map is looked up by a reference to the path. A path stored under another category
        // keeps its own flag, so the reference never carries a flag across categories.
        const auto found = map.find(std::cref(it.path));
        if (found != map.end() && found->second.first == it.category) it.selected = found->second.second;
    }
}

// One letter per item in list order, 'y' for selected and 'n' for not, so a whole selection
// compares as one string.
std::string flags(const std::vector<FoundItem>& items) {
    std::string out;
    for (const auto& i : items) out += i.selected ? 'y' : 'n';
    return out;
}

// Every figure the list keeps, worked out afresh from its items; empty when all agree.
std::string stale_figures(const ResultList& list) {
    std::string out;
    std::map<uint64_t, GroupTotals> groups;
    Totals all_found, all_selected;
    // Each category is recounted from scratch in list order, so its rows must equal the list's
    // kept row indices in that same order.
    for (Category c : kCategories) {
        Totals found, selected;
        std::vector<size_t> rows;
        for (size_t i = 0; i < list.size(); ++i) {
            const FoundItem& it = list[i];
            if (it.category != c) continue;
            rows.push_back(i);
            ++found.count, found.bytes += it.size;
            if (it.selected) ++selected.count, selected.bytes += it.size;
        }
        const std::string name = category_title(c);
        if (list.found(c) != found) out += name + ": found " + std::to_string(list.found(c).count) + "; ";
        if (list.selected(c) != selected)
            out += name + ": selected " + std::to_string(list.selected(c).count) + "/" +
                   std::to_string(list.selected(c).bytes) + " instead of " + std::to_string(selected.count) + "/" +
                   std::to_string(selected.bytes) + "; ";
        if (list.rows(c) != rows) out += name + ": rows; ";
        all_found.count += found.count, all_found.bytes += found.bytes;
        all_selected.count += selected.count, all_selected.bytes += selected.bytes;
    }
    if (list.found() != all_found) out += "found of all; ";
    if (list.selected() != all_selected) out += "selected of all; ";
    // Group totals hold the number of items carrying the group and the size of the first one met.
    // Group 0 is skipped because it means no group.
    for (const FoundItem& it : list)
        if (it.group != 0) {
            GroupTotals& g = groups[it.group];
            // Only the first item met sets "each"; a later copy of another size leaves it as it
            // is.
            if (g.count++ == 0) g.each = it.size;
        }
    for (const auto& [group, totals] : groups)
        if (list.group(group) != totals) out += "group " + std::to_string(group) + "; ";
    return out;
}

// ---- Totals: every change keeps them right.

TEST(ResultListTotals, StayRightAcrossEveryKindOfChange) {
    ResultList list;
    std::optional<CleanJob> job;
    // Polls the clean's result channel up to 500 times at 20 ms each, about ten seconds in all.
    // When a result arrives it resets the job and puts the failed items back through append.
    const auto receive_failed = [&] {
        for (int i = 0; i < 500 && job; ++i) {
            if (std::optional<CleanResult> result = job->result_rx.recv_for(std::chrono::milliseconds(20))) {
                job.reset();
                list.append(std::move(result->failed));
            }
        }
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        Totals selected;  // of all categories, afterwards
    };
    // Each expected total follows from the one before. Deselecting row 3 (/j/1, 100 bytes) gives
    // 80050, and selecting row 6 (/l/1, 600) gives 80650. "Everything" gives 6 items and 80757
    // because /d/a, the first copy of group 1, stays unselected.
    const Step steps[] = {
        {"a list is installed",
         [&] {
             // Selected at start are /d/b and /d/c at 40000 each, plus /j/1 at 100 and /j/2 at 50:
             // 4 items and 80150 bytes.
             list = {dup("/d/a", 1, false), dup("/d/b", 1, true), dup("/d/c", 1, true), item("/j/1", Category::Junk, true),
                     item("/j/2", Category::Junk, true, 50), item("/o/1", Category::OldDownload, false, 7),
                     item("/l/1", Category::Large, false, 600)};
         },
         {4, 80150}},
        {"one item deselected", [&] { list.set_selected(3, false); }, {3, 80050}},
        {"the same again changes nothing", [&] { list.set_selected(3, false); }, {3, 80050}},
        {"one item selected", [&] { list.set_selected(6, true); }, {4, 80650}},
        {"none of the duplicates", [&] { list.select_category(Category::Duplicate, false); }, {2, 650}},
        {"all duplicates but the first copy", [&] { list.select_category(Category::Duplicate, true); }, {4, 80650}},
        {"everything", [&] { list.select_category(kAllCategories, true); }, {6, 80757}},
        {"none of the junk", [&] { list.select_category(Category::Junk, false); }, {4, 80607}},
        {"a snapshot replaces the list",
         [&] {
             // Carry-over trace: /j/1 was deselected, so it comes in off. /j/3 is new and keeps
             // its 9 bytes selected, and /l/1 carries its flag on. /d/a was the unselected first
             // copy and /d/c a selected one. So 9 + 600 + 40000 give 3 items and 40609 bytes.
             list.replace_carrying_selection({item("/j/1", Category::Junk, true), item("/j/3", Category::Junk, true, 9),
                                              item("/l/1", Category::Large, false, 600), dup("/d/a", 2, true),
                                              dup("/d/c", 2, false)});
         },
         {3, 40609}},
        {"the selection is taken out for a clean of paths that do not exist",
         [&] { job = list.start_clean(true, [] {}); },
         {0, 0}},
        {"the failed items come back", receive_failed, {3, 40609}},
        {"the list is emptied", [&] { list.clear(); }, {0, 0}},
    };
    // A full recount follows each step, so a change that updates the flags but misses a kept
    // figure fails at that step, named by its text.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(stale_figures(list), "") << step.what;
        EXPECT_EQ(list.selected(), step.selected) << step.what;
    }
    // The failed items came back within the wait, so receive_failed has reset the job. A clean
    // that never reported would leave it set.
    EXPECT_FALSE(job) << "the clean sent no outcome";
}

// The list selects a category through its kept rows; the flags must be the library rule's own, also
// when the categories and the copies of a group stand apart and the list holds earlier flags.
TEST(ResultListTotals, CategorySelectionMatchesTheLibraryRule) {
    // Categories are interleaved and the copies of group 2 are spread over the list, so the
    // members of a group do not sit next to each other.
    const std::vector<FoundItem> base{dup("/d/b", 2, true),  item("/j/1", Category::Junk, false),
                                      dup("/d/a", 1, false), item("/l/1", Category::Large, true),
                                      dup("/d/c", 2, false), item("/o/1", Category::OldDownload, false),
                                      dup("/d/d", 1, true),  item("/j/2", Category::Junk, true),
                                      dup("/d/e", 2, false), dup("/d/f", 3, true)};
    // Group numbers far above the list's length, as a list put together elsewhere may carry.
    std::vector<FoundItem> far_groups = base;
    // Adding the same offset to every nonzero group keeps which items share a group, so the
    // expected flags cannot change. Only the size of the group numbers differs.
    for (FoundItem& it : far_groups)
        if (it.group != 0) it.group += 1'000'000'000'000;
    for (const std::vector<FoundItem>& start : {base, far_groups}) {
        for (Category category : {Category::Duplicate, Category::Junk, Category::OldDownload, Category::Large,
                                  kAllCategories})
            for (bool on : {true, false}) {
                // The expected flags come from the free select_category, run on a plain copy of
                // the same starting items.
                std::vector<FoundItem> expected = start;
                select_category(expected, category, on);
                ResultList list(start);
                list.select_category(category, on);
                const std::string what = category == kAllCategories ? "all" : category_title(category);
                EXPECT_EQ(flags(list.all()), flags(expected)) << what << (on ? " on" : " off");
                // After selecting through the kept rows, every kept figure must still match a
                // fresh recount.
                EXPECT_EQ(stale_figures(list), "") << what << (on ? " on" : " off");
            }
    }
}

// A byte that is no category (the four take 0 to 3, and 0xFF stands for all of them) names no items: a
// selection by it changes nothing, and it has no rows and no totals.
TEST(ResultListTotals, AByteThatIsNoCategoryChangesNothing) {
    const std::vector<FoundItem> start{dup("/d/a", 1, false), dup("/d/b", 1, true), item("/j/1", Category::Junk, false),
                                       item("/o/1", Category::OldDownload, true), item("/l/1", Category::Large, false),
                                       item("/l/2", Category::Large, true)};
    // Bytes between the four category values and the all-categories value. None of them may touch
    // a flag or produce a total.
    for (const int byte : {4, 7, 0x80, 0xFE}) {
        const auto category = static_cast<Category>(byte);
        for (bool on : {true, false}) {
            ResultList list(start);
            list.select_category(category, on);
            const std::string what = std::to_string(byte) + (on ? " on" : " off");
            EXPECT_EQ(flags(list.all()), "nynyny") << what;
            EXPECT_EQ(stale_figures(list), "") << what;
            // The untouched selection is /d/b at 40000 plus /o/1 and /l/2 at 100 each: 3 items and
            // 40200 bytes.
            EXPECT_EQ(list.selected(), (Totals{3, 40200})) << what;
            EXPECT_TRUE(list.rows(category).empty()) << what;
            EXPECT_EQ(list.found(category), Totals{}) << what;
            EXPECT_EQ(list.selected(category), Totals{}) << what;
        }
    }
}

TEST(ResultListTotals, RevisionChangesWithTheItemsNotWithTheSelection) {
    ResultList list({item("/a", Category::Junk, true), item("/b", Category::Junk, true)});
    // The revision tracks the rows. Flag changes leave it as it is, while appending and replacing
    // move it.
    const uint64_t start = list.revision();
    list.set_selected(0, false);
    list.select_category(kAllCategories, true);
    EXPECT_EQ(list.revision(), start) << "a selection change keeps the rows";
    list.append({item("/c", Category::Large, false)});
    const uint64_t appended = list.revision();
    EXPECT_NE(appended, start);
    list.replace_carrying_selection({item("/c", Category::Large, false)});
    EXPECT_NE(list.revision(), appended);
    // Two fresh lists get different revisions, so a revision kept from one list cannot match
    // another new list.
    EXPECT_NE(ResultList().revision(), ResultList().revision()) << "two new lists differ";
}

// ---- Carry-over: by path, only within the same category.

TEST(SelectionCarry, CarriesFlagsByPathWithinTheSameCategoryOnly) {
    const std::vector<FoundItem> previous{
        item("/j1", Category::Junk, false),     // the user cleared a junk item
        dup("/d2", 1, true),                    // and ticked a copy
        item("/moved", Category::Large, true),  // reappears with another category
        item("/twice", Category::Junk, true),
        item("/twice", Category::Junk, false),  // the later occurrence wins
        item("/a//b", Category::Junk, false),   // equal to "/a/b" component by component
    };
    struct Case {
        FoundItem next;
        bool expected;
    } cases[] = {
        {item("/j1", Category::Junk, true), false},
        {dup("/d1", 1, false), false},
        {dup("/d2", 1, false), true},
        {item("/moved", Category::Duplicate, false), false},
        {item("/moved", Category::Junk, false), false},
        {item("/twice", Category::Junk, true), false},
        {item("/new.log", Category::Junk, true), true},  // new paths keep their preselection
        {dup("/new-copy", 2, true), true},
        {item("/a/b", Category::Junk, true), false},
        {item("/a/b/", Category::Junk, true), true},  // a trailing separator is a component of its own
        {item("/A/b", Category::Junk, true), true},   // letter case counts
    };
    // next holds the cases' items in order, so next[i] pairs with cases[i] in the checks below.
    std::vector<FoundItem> next;
    for (const Case& c : cases) next.push_back(c.next);
    // A copy goes through the reference lookup, so both carry-overs start from the same flags.
    std::vector<FoundItem> by_lookup = next;
    restore_selection(previous, next);
    carried_by_lookup(previous, by_lookup);
    for (size_t i = 0; i < next.size(); ++i)
        EXPECT_EQ(next[i].selected, cases[i].expected) << next[i].path << " category " << int(next[i].category);
    // Whole items are compared, so the fast carry-over may differ from the lookup in nothing, not
    // only in the flags.
    EXPECT_EQ(next, by_lookup) << "the selection lookup agrees";

    std::vector<FoundItem> unchanged = next;
    // An empty previous list carries nothing, leaving every flag as it came.
    restore_selection({}, unchanged);
    EXPECT_EQ(unchanged, next);
    std::vector<FoundItem> empty;
    // An empty next list stays empty whatever the previous list held.
    restore_selection(previous, empty);
    EXPECT_TRUE(empty.empty());
}

// Kept hashes and the in-order shortcut give what the selection lookup gives, also when the order changes, with
// every path once (the shortcut is taken) and with paths that repeat (it is not).
TEST(SelectionCarry, AgreesWithTheLibraryOverSnapshotsInAnyOrder) {
    // With 2000 distinct names every path occurs once. With 1500, i % 1500 makes /h/0 to /h/499
    // occur twice.
    for (const int distinct : {2000, 1500}) {
        // The fixed seed builds the same lists on every run.
        std::mt19937 random(5);
        std::vector<FoundItem> previous;
        for (int i = 0; i < 2000; ++i)
            previous.push_back(
                item("/h/" + std::to_string(i % distinct), static_cast<Category>(random() % 4), random() % 2));
        std::vector<FoundItem> next = previous;
        for (FoundItem& it : next) {
            it.selected = random() % 2;
            // About one item in ten gets a new category, and that item must not take its old flag.
            if (random() % 10 == 0) it.category = static_cast<Category>(random() % 4);
        }
        // The first half keeps its order and the second half is shuffled. After the insert at 500
        // and the erase at 700, rows 501 to 700 sit one place later than in previous.
        std::shuffle(next.begin() + 1000, next.end(), random);
        next.insert(next.begin() + 500, item("/h/new", Category::Junk, true));
        next.erase(next.begin() + 700);

        PathHashes previous_hashes, next_hashes;
        std::vector<FoundItem> warm = previous;
        // Carrying into warm from an empty previous list fills previous_hashes with one hash per
        // item, as a previous apply would leave them.
        carry_selection({}, {}, warm, previous_hashes);  // the hashes the previous apply left
        ASSERT_EQ(previous_hashes.size(), previous.size());
        std::vector<FoundItem> carried = next, by_lookup = next;
        // Besides carrying flags, this fills next_hashes for the new list: one hash per item, in
        // its order.
        carry_selection(previous, previous_hashes, carried, next_hashes);
        carried_by_lookup(previous, by_lookup);
        EXPECT_EQ(flags(carried), flags(by_lookup)) << distinct << " distinct paths";
        ASSERT_EQ(next_hashes.size(), next.size());
        for (size_t i = 0; i < next.size(); ++i) EXPECT_EQ(next_hashes[i], path_text_hash(next[i].path)) << i;
    }
}

// ---- Applying scan messages.

class Events : public ::testing::Test {
protected:
    std::vector<nlohmann::json> events;
    Telemetry telemetry{"11111111-2222-4333-8444-555555555555", ConsentState::Granted};
    void SetUp() override {
        // The observer records each telemetry event as JSON, so a test can read what was sent.
        set_event_observer([this](const nlohmann::json& event) { events.push_back(event); });
    }
    // Clearing the observer stops a later test from pushing into this fixture's destroyed vector.
    void TearDown() override { set_event_observer({}); }
};

using ApplyScan = Events;

TEST_F(ApplyScan, SnapshotsAreAppliedInOrderEachCarryingFromTheListItReplaces) {
    auto [tx, rx] = make_channel<ScanMsg>();
    std::optional<ScanJob> job = ScanJob{std::move(rx), make_counter()};
    ResultList items({item("/h/a.log", Category::Junk, false)});  // the user cleared a.log
    ScanPhase phase = ScanPhase::Done;
    // Two snapshots wait in the channel, and each apply below takes only one of them.
    tx.send(ScanMsg{ScanPhase::Listing, {item("/h/a.log", Category::Junk, true), item("/h/b.log", Category::Junk, true)}});
    tx.send(ScanMsg{ScanPhase::Comparing,
                    {item("/h/a.log", Category::Junk, true), item("/h/b.log", Category::Junk, true),
                     item("/h/big.iso", Category::Large, false, 600u << 20)}});
    // The list already held a.log, so the first snapshot does not replace an empty list.
    std::optional<AppliedScan> first = apply_scan_message(job, items, phase, telemetry, "gui");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->replaced_empty);
    EXPECT_EQ(phase, ScanPhase::Listing);
    std::optional<AppliedScan> second = apply_scan_message(job, items, phase, telemetry, "gui");
    ASSERT_TRUE(second);
    // The channel is empty but its sender still lives, so nothing is applied and the job stays.
    EXPECT_FALSE(apply_scan_message(job, items, phase, telemetry, "gui")) << "nothing more waits";
    // The second snapshot carries from the list the first one installed, where a.log was already
    // off. big.iso is new and unselected.
    EXPECT_EQ(flags(items.all()), "nyn") << "a.log's choice travels on; b.log keeps its preselection";
    EXPECT_EQ(phase, ScanPhase::Comparing);
    EXPECT_TRUE(job) << "still running";
    EXPECT_EQ(items.found(Category::Large).count, 1u);
    // Snapshots before Done send no statistics event.
    EXPECT_TRUE(events.empty());
}

TEST_F(ApplyScan, DoneSendsTheScanEventWithTheCounterAndEndsTheJob) {
    auto [tx, rx] = make_channel<ScanMsg>();
    Counter seen = make_counter();
    std::optional<ScanJob> job = ScanJob{std::move(rx), seen};
    ResultList items;
    ScanPhase phase = ScanPhase::Done;
    // The counter's value when Done is applied becomes both files_seen and the event's file count.
    seen->store(42);
    tx.send(ScanMsg{ScanPhase::Done, {item("/h/a.log", Category::Junk, true, 2048)}});
    tx.send(ScanMsg{ScanPhase::Listing, {}});  // nothing after Done is applied
    const std::optional<AppliedScan> applied = apply_scan_message(job, items, phase, telemetry, "tui");
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->files_seen, 42u);
    // items was empty before Done, so replaced_empty holds.
    EXPECT_TRUE(applied->replaced_empty);
    // Applying Done resets the job, so the queued Listing message is never read.
    EXPECT_FALSE(job);
    EXPECT_FALSE(apply_scan_message(job, items, phase, telemetry, "tui"));
    EXPECT_EQ(items.size(), 1u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "scan");
    EXPECT_EQ(events[0]["client"], "tui");
    EXPECT_EQ(events[0]["files"], 42);
    // junk_bytes adds up the Junk items of the applied list; here that is the single 2048-byte
    // item.
    EXPECT_EQ(events[0]["junk_bytes"], 2048);
}

TEST(ShownCategory, SwitchesToTheFirstNonEmptyCategoryOnlyWhenTheShownOneIsEmpty) {
    struct Case {
        Category shown;
        std::vector<FoundItem> list;
        Category expected;
    } cases[] = {
        {Category::Duplicate, {item("/j", Category::Junk, true)}, Category::Junk},
        {Category::Large, {item("/j", Category::Junk, true), item("/l", Category::Large, false)}, Category::Large},
        {Category::Large, {}, Category::Large},
        {Category::OldDownload, {item("/l", Category::Large, false), item("/j", Category::Junk, true)}, Category::Junk},
        {Category::Junk, {item("/o", Category::OldDownload, false), dup("/d", 1, false)}, Category::Duplicate},
    };
    // The choice follows the category order, not the order of the items. In the fourth case the
    // Large item comes first, yet Junk is chosen. An empty list keeps the shown category.
    for (const Case& c : cases)
        EXPECT_EQ(shown_category(ResultList(c.list), c.shown), c.expected)
            << "shown " << int(c.shown) << ", " << c.list.size() << " items";
}

// ---- The session's clean rule and start-folder check.

TEST(Session, CleanMayStartOnlyWithASelectionAndNoJobRunning) {
    struct Case {
        const char* what;
        bool scanning;
        bool cleaning;
        bool selected;
        bool can_clean;
    } cases[] = {
        {"idle with a selection", false, false, true, true},
        {"idle without a selection", false, false, false, false},
        {"a scan runs, in any phase", true, false, true, false},
        {"a deletion runs", false, true, true, false},
        {"both run", true, true, true, false},
    };
    for (const Case& c : cases) {
        Session session;
        session.items = {item("/h/a.log", Category::Junk, false), item("/h/b.iso", Category::Large, c.selected)};
        // The scan job blocks cleaning just by being present, even though its channel's sending
        // end was dropped at once.
        if (c.scanning) session.scan_job = ScanJob{make_channel<ScanMsg>().second, make_counter()};
        // The same holds for a clean job whose sender is already gone.
        if (c.cleaning) session.clean_job = CleanJob{make_channel<CleanResult>().second, make_counter(), 1};
        EXPECT_EQ(session.can_clean(), c.can_clean) << c.what;
    }
}

TEST(Session, StartFolderMustBeAnExistingFolderOrALinkToOne) {
    test::TempDir dir;
    test::write_file(dir / "file.txt", "x");
    // A folder name with non-ASCII letters must pass like any other.
    std::filesystem::create_directory(dir / "Belgeler ğüşıöç");
    std::filesystem::create_symlink(dir.path, dir / "to-folder");
    std::filesystem::create_symlink(dir / "file.txt", dir / "to-file");
    // The link points at a name never created, so it dangles and must be refused.
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    const std::filesystem::path odd = dir / std::string("ad\xff\xfe");  // not UTF-8
    std::filesystem::create_directory(odd);
    struct Case {
        std::filesystem::path folder;
        std::optional<std::string> notice;
    } cases[] = {
        {dir.path, std::nullopt},
        {dir / "Belgeler ğüşıöç", std::nullopt},
        {dir / "to-folder", std::nullopt},
        {odd, std::nullopt},
        {dir / "file.txt", "Klasör bulunamadı: " + (dir / "file.txt").string()},
        {dir / "to-file", "Klasör bulunamadı: " + (dir / "to-file").string()},
        {dir / "dangling", "Klasör bulunamadı: " + (dir / "dangling").string()},
        {"/no/such/folder", "Klasör bulunamadı: /no/such/folder"},
        {" " + dir.path.string(), "Klasör bulunamadı: " + (" " + dir.path.string())},  // not trimmed here
        {"", "Klasör bulunamadı: "},
        {odd / "missing", "Klasör bulunamadı: " + (dir / "ad\uFFFD\uFFFD" / "missing").string()},
    };
    // The notice is the fixed prefix followed by the path as given. Under odd, each invalid byte
    // shows as U+FFFD, and an empty path gives the prefix alone.
    for (const Case& c : cases) EXPECT_EQ(folder_not_found(c.folder), c.notice) << c.folder;
}

// ---- Applying the clean outcome.

using ApplyClean = Events;

TEST_F(ApplyClean, FailedItemsComeBackAtTheEndAndTheEventCountsTheRemovedOnes) {
    ResultList items({item("/h/kept.iso", Category::Large, false)});
    auto [tx, rx] = make_channel<CleanResult>();
    // The job is built with 3. When one failed item comes back, removed reads 2, which is 3 minus
    // 1.
    std::optional<CleanJob> job = CleanJob{std::move(rx), make_counter(), 3};
    // Nothing was sent yet, so there is no outcome and the job stays.
    EXPECT_FALSE(apply_clean_outcome(job, items, telemetry, "gui")) << "still running";
    EXPECT_TRUE(job);
    // The result carries the failed items, the first error text and the freed bytes, which the
    // checks below read back as failed, first_error and freed.
    tx.send(CleanResult{{item("/h/locked.log", Category::Junk, true, 30)}, "/h/locked.log: denied", 2048});
    const std::optional<AppliedClean> applied = apply_clean_outcome(job, items, telemetry, "gui");
    ASSERT_TRUE(applied);
    EXPECT_FALSE(job);
    EXPECT_EQ(applied->removed, 2u);
    EXPECT_EQ(applied->failed, 1u);
    EXPECT_EQ(applied->freed, 2048u);
    EXPECT_EQ(applied->first_error, "/h/locked.log: denied");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.back().path, "/h/locked.log");
    EXPECT_TRUE(items.back().selected) << "still selected, so a later clean tries it again";
    // Only the returned 30-byte item is selected, since kept.iso was not: 1 item and 30 bytes.
    EXPECT_EQ(items.selected(), (Totals{1, 30}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "clean");
    EXPECT_EQ(events[0]["files"], 2);
    // The event counts the 2 removed files and the 2048 freed bytes, not the failed one.
    EXPECT_EQ(events[0]["bytes"], 2048);
}

}  // namespace
}  // namespace kovalith
