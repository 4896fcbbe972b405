// Headless frames of the top bar, the sidebar, the statistics consent, the app-lock page and the unlock
// dialog: what they show and what clicks, typing and Enter change.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "applock/password.h"
#include "desktop_fixture.h"
#include "drawn_text.h"
#include "panels.h"
#include "telemetry/sender.h"
#include "ui_basics.h"
#include "util/size_text.h"

namespace kovalith {
namespace {

using test::DrawnText;
using test::find_text;

// Expected colours, made from the theme constants and from the secondary text shade the sidebar,
// the checkbox and the app paths use.
constexpr ImU32 kAccentCol = rgba(kAccent);
constexpr ImU32 kWhiteCol = rgba(kWhite);
constexpr ImU32 kRedCol = rgba(kMessageRed);
constexpr ImU32 kDarkSecondary = rgba(0x8C91A0FF);
constexpr ImU32 kLightSecondary = rgba(0x6E7382FF);

// A found file of the given category, 100 bytes unless a size is given.
FoundItem item(std::string path, Category category, uint64_t size = 100) {
    return FoundItem{std::move(path), size, 0, false, category};
}

// A started App in a fake home with the real fonts, its frames run headless; statistics are never sent.
class NavFrames : public test::DesktopTest {
protected:
    NavFrames() : DesktopTest(true) {}
    // The texts drawn in the last frame. Each frame() replaces the whole vector, so a reference
    // returned by shown() must not be used after the next frame.
    std::vector<DrawnText> texts;

    // The App with the statistics question answered, so that no dialog covers the window.
    App start(ConsentState consent = ConsentState::Declined) {
        App app = DesktopTest::start();
        // Set after start, so the first frame already sees the chosen answer.
        app.telemetry.consent_state = consent;
        return app;
    }
    // One frame; its texts are kept for the checks.
    void frame(App& app) {
        imgui.frame(app);
        texts = test::drawn_texts();
    }
    // Frames until a new window has been laid out and drawn.
    void settle(App& app) {
        // Three frames: new windows are hidden on their first frame, and their sizes settle only
        // after that.
        for (int i = 0; i < 3; ++i) frame(app);
    }
    const DrawnText& shown(const std::string& text, const std::string& window = "") {
        const DrawnText* t = find_text(texts, text, window);
        if (t == nullptr) {
            // A missing text is reported as a failure, but the test goes on: it gets an empty
            // DrawnText whose fields hold their default values.
            ADD_FAILURE() << "not shown: \"" << text << "\" in window \"" << window << "\"";
            static const DrawnText none{};
            return none;
        }
        return *t;
    }
    bool is_shown(const std::string& text, const std::string& window = "") {
        return find_text(texts, text, window) != nullptr;
    }
    // A press and a release of the left button at `at`, each in a frame of its own.
    void click_at(App& app, ImVec2 at) {
        // The first frame only moves the pointer, so the item is already hovered when the button
        // goes down; press and release then come in separate frames, so the item sees a full
        // click. The last frame moves the pointer off screen, so no item stays hovered in later
        // frames.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(app);
        io.MouseDown[0] = true;
        frame(app);
        io.MouseDown[0] = false;
        frame(app);
        io.MousePos = ImVec2(-1, -1);
        frame(app);
    }
    void click(App& app, const std::string& text, const std::string& window = "") {
        const DrawnText* t = find_text(texts, text, window);
        // A failed ASSERT returns from this helper at once, so nothing is clicked.
        ASSERT_NE(t, nullptr) << "nothing to click: \"" << text << "\"";
        click_at(app, t->centre());
    }
    void press_enter(App& app) {
        ImGuiIO& io = ImGui::GetIO();
        // The key is held for one frame and released in the next, so the focused widget sees a
        // single press of Enter.
        io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
        frame(app);
        io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
        frame(app);
    }
    void type(App& app, const char* text) {
        // The characters are queued and go to the focused widget during the next frame.
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frame(app);
    }
    // Both files sit in the fake home, so the tests read exactly what the app wrote there.
    std::filesystem::path applock_file() const { return home.dir / ".config/kovalith/applock"; }
    std::filesystem::path telemetry_file() const { return home.dir / ".config/kovalith/telemetry"; }
};

TEST_F(NavFrames, TopBarNamesTheProductAndCutsItsSubtitleInANarrowWindow) {
    App app = start();
    settle(app);
    const DrawnText& name = shown("Kovalith", "topbar");
    EXPECT_FLOAT_EQ(name.size, 19.0f);
    const DrawnText& by = shown("by orsaley", "topbar");
    EXPECT_EQ(by.colour, kAccentCol);
    EXPECT_FLOAT_EQ(by.size, 13.0f);
    EXPECT_GT(by.min.x, name.max.x);
    const DrawnText& subtitle = shown("Akıllı depolama temizleyici", "topbar");
    EXPECT_EQ(subtitle.colour, kDarkSecondary);
    // The default display is 1080 wide, so the subtitle ends 18 points before the right edge.
    EXPECT_NEAR(subtitle.max.x, 1080 - 18, 2.0) << "right-aligned within the bar's margin";
    // Every item sits on the bar's vertical centre.
    for (const DrawnText* t : {&name, &by, &subtitle}) EXPECT_NEAR((t->min.y + t->max.y) / 2, 29, 4) << t->text;

    // At 260 wide there is no room for the whole subtitle, so it has to be cut.
    ImGui::GetIO().DisplaySize = ImVec2(260, 700);
    settle(app);
    const DrawnText* cut = nullptr;
    for (const DrawnText& t : texts)
        if (t.window == "topbar" && t.text.rfind("Akıl", 0) == 0) cut = &t;
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(cut->text, test::squeeze("Akıllı depolama temizleyici"));
    // "…" is three bytes in UTF-8, so the last three bytes must be the ellipsis.
    EXPECT_EQ(cut->text.substr(cut->text.size() - 3), "…") << cut->text;
    EXPECT_LE(cut->max.x, 260 - 18 + 1);
}

TEST_F(NavFrames, SidebarBeforeTheFirstScanShowsSixEntriesWithoutPills) {
    App app = start();
    settle(app);
    for (const char* text : {"KATEGORİLER", "SİSTEM"}) EXPECT_EQ(shown(text, "sidebar").colour, kDarkSecondary);
    for (const char* title : {"Kopyalar", "Gereksiz dosyalar", "Eski indirmeler", "Büyük dosyalar"})
        EXPECT_TRUE(is_shown(title, "sidebar")) << title;
    EXPECT_TRUE(is_shown("Donanım", "sidebar"));
    EXPECT_TRUE(is_shown("Disk haritası", "sidebar"));
    // The app-lock entry is listed only when app.applock_state is set, and start() leaves it
    // unset.
    EXPECT_FALSE(is_shown("Uygulama kilidi", "sidebar")) << "no app-lock service";
    EXPECT_TRUE(is_shown("Bileşenler ve markalar", "sidebar"));
    EXPECT_TRUE(is_shown("Klasör boyutları", "sidebar"));
    int zero_sizes = 0;
    for (const DrawnText& t : texts)
        if (t.window == "sidebar" && t.text == test::squeeze(format_size(0))) {
            ++zero_sizes;
            EXPECT_EQ(t.colour, kDarkSecondary);
            EXPECT_FLOAT_EQ(t.size, 12.0f);
        }
    // Each of the four category entries shows the size of nothing as its subtitle.
    EXPECT_EQ(zero_sizes, 4);
    EXPECT_FALSE(is_shown("0", "sidebar")) << "no pill for an empty category";
    // The icons are drawn from the monochrome twins of the emoji, which take the entry's colour.
    for (const char* icon : {"📋", "🗑", "⬇", "📦", "🖥", "🗺"})
        EXPECT_TRUE(is_shown(remap_tinted(icon), "sidebar")) << icon;
}

TEST_F(NavFrames, CategoryEntriesCountAllItemsAndThePillFollowsTheSelection) {
    App app = start();
    std::vector<FoundItem> items;
    // 1234 junk files of 1 KiB each, and one large file of 600 MiB.
    for (int i = 0; i < 1234; ++i) items.push_back(item("/h/j" + std::to_string(i), Category::Junk, 1024));
    items.push_back(item("/h/big.iso", Category::Large, 600ull << 20));
    app.items = std::move(items);
    // Only one item is selected, yet the count and the size below take in all 1234 items.
    app.items.set_selected(0, true);
    app.category = Category::Junk;
    settle(app);
    const DrawnText& junk_pill = shown("1234", "sidebar");
    EXPECT_EQ(junk_pill.colour, kWhiteCol) << "selected: white on the accent";
    EXPECT_TRUE(is_shown(format_size(1234 * 1024), "sidebar")) << "sum over selected and unselected";
    const DrawnText& large_pill = shown("1", "sidebar");
    EXPECT_EQ(large_pill.colour, strong_text()) << "unselected: strong text on the resting fill";
    EXPECT_TRUE(is_shown(format_size(600ull << 20), "sidebar"));
    // The pill stands 20 points in from the entry's right edge (sidebar 230 wide, margin 12).
    EXPECT_NEAR(junk_pill.max.x, 230 - 12 - 20, 1.5);
    // The icons take the entry's colour: the accent when selected, else the strong text colour.
    EXPECT_EQ(shown(remap_tinted("🗑"), "sidebar").colour, kAccentCol) << "selected";
    EXPECT_EQ(shown(remap_tinted("📦"), "sidebar").colour, strong_text()) << "unselected";

    click(app, "Büyük dosyalar", "sidebar");
    EXPECT_EQ(app.category, Category::Large);
    EXPECT_EQ(app.page, Page::Categories);
    EXPECT_EQ(shown("1", "sidebar").colour, kWhiteCol);
    EXPECT_EQ(shown("1234", "sidebar").colour, strong_text());

    // On a system page no category is highlighted.
    app.page = Page::Hardware;
    frame(app);
    EXPECT_EQ(shown("1", "sidebar").colour, strong_text());
    click(app, "Kopyalar", "sidebar");
    EXPECT_EQ(app.category, Category::Duplicate);
    EXPECT_EQ(app.page, Page::Categories);
}

TEST_F(NavFrames, ALongCountShortensTheTitleBeforeThePill) {
    struct Case {
        size_t count;
        bool selected;
        ImVec2 window;
    } cases[] = {{7, false, {1080, 700}},   {123, false, {1080, 700}}, {1234, false, {1080, 700}},
                 {1234, true, {1080, 700}}, {99999, false, {760, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.selected ? " selected" : "") << " at " << c.window.x);
        ImGui::GetIO().DisplaySize = c.window;
        App app = start();
        std::vector<FoundItem> rows;
        // Every category gets c.count files, so all four pills show the same number. On the
        // Categories page the junk entry is drawn as selected; on the hardware page none is.
        for (Category category : kCategories)
            for (size_t i = 0; i < c.count; ++i) rows.push_back(item("/h/" + std::to_string(i), category, 1));
        app.items.append(std::move(rows));
        app.category = Category::Junk;
        app.page = c.selected ? Page::Categories : Page::Hardware;
        settle(app);
        // Each entry draws its icon, title, subtitle and pill in this order.
        size_t pills = 0;
        // The title is drawn two texts before its pill, so the search starts at index 2.
        for (size_t k = 2; k < texts.size(); ++k) {
            const DrawnText& pill = texts[k];
            if (pill.window != "sidebar" || pill.text != std::to_string(c.count)) continue;
            ++pills;
            const DrawnText& title = texts[k - 2];
            // The n-th pill found belongs to the n-th category of kCategories, in the sidebar's
            // order.
            const std::string whole = test::squeeze(category_title(kCategories[pills - 1]));
            EXPECT_LE(title.max.x, pill.min.x - 8) << "\"" << title.text << "\" runs into the pill";
            // The title with its three-byte "…" removed, or "" when the title was not cut.
            const std::string kept =
                title.text.size() > 3 && title.text.ends_with("…") ? title.text.substr(0, title.text.size() - 3) : "";
            EXPECT_TRUE(title.text == whole || (!kept.empty() && whole.rfind(kept, 0) == 0))
                << "the title, or its start and \"…\": " << title.text;
        }
        EXPECT_EQ(pills, 4u);
        // A count of four digits or more leaves too little room, so "Gereksiz dosyalar" cannot be
        // drawn whole.
        if (c.count >= 1234) {
            EXPECT_FALSE(is_shown("Gereksiz dosyalar", "sidebar")) << "the longest title is cut";
        }
        if (c.count < 100) {
            EXPECT_TRUE(is_shown("Gereksiz dosyalar", "sidebar")) << "a short count leaves it whole";
        }
    }
}

TEST_F(NavFrames, HardwareEntryShowsTheProcessorAndRestartsTheAnimationOnlyFromAnotherPage) {
    App app = start();
    hardware_tx->send({HwComponent{"Bellek", "Kingston", "16 GB", ""}});
    settle(app);
    EXPECT_TRUE(is_shown("Bileşenler ve markalar", "sidebar")) << "no processor row";
    // The subtitle is the name of the first "İşlemci" component; any later processor row is
    // ignored.
    app.hardware = {HwComponent{"Bellek", "Kingston", "16 GB", ""},
                    HwComponent{"İşlemci", "AMD", "Ryzen 7 5800X 8-Core Processor", ""},
                    HwComponent{"İşlemci", "AMD", "second", ""}};
    frame(app);
    EXPECT_TRUE(is_shown("Ryzen 7 5800X 8-Core Processor", "sidebar"));
    EXPECT_FALSE(is_shown("second", "sidebar"));

    click(app, "Donanım", "sidebar");
    EXPECT_EQ(app.page, Page::Hardware);
    // Entering the page stamps the time the typing animation starts from.
    const double opened = app.hardware_opened_at;
    EXPECT_GT(opened, 0.0);
    click(app, "Donanım", "sidebar");
    EXPECT_EQ(app.hardware_opened_at, opened) << "already on the page: the animation goes on";
    // Coming back from another page stamps a later time, so the animation starts over.
    app.page = Page::Categories;
    click(app, "Donanım", "sidebar");
    EXPECT_GT(app.hardware_opened_at, opened);
}

TEST_F(NavFrames, DiskMapEntryMeasuresOnlyWhenNeitherAMapNorAMeasurementExists) {
    App app = start();
    // The spaces around the folder are trimmed in the message: "  /no/such/folder " is shown as
    // "/no/such/folder".
    app.folder = "  /no/such/folder ";
    settle(app);
    click(app, "Disk haritası", "sidebar");
    EXPECT_EQ(app.page, Page::DiskMap);
    EXPECT_EQ(app.status, "Klasör bulunamadı: /no/such/folder");
    EXPECT_FALSE(app.diskmap_job);
    app.status.clear();
    click(app, "Disk haritası", "sidebar");
    // A failed check is not remembered: each click checks the folder again.
    EXPECT_EQ(app.status, "Klasör bulunamadı: /no/such/folder") << "the next click tries again";

    // A running measurement is not replaced.
    auto [tx, rx] = make_channel<DirNode>();
    Counter running = make_counter();
    // A job with its own counter stands for a measurement that is already running.
    app.diskmap_job.emplace(DiskmapJob{std::move(rx), running});
    app.folder = home.dir.path.string();
    app.page = Page::Categories;
    click(app, "Disk haritası", "sidebar");
    EXPECT_EQ(app.page, Page::DiskMap);
    ASSERT_TRUE(app.diskmap_job);
    // The same counter means the running measurement was kept and no new one was started.
    EXPECT_EQ(app.diskmap_job->files_measured, running);

    // The map arrives: its size is the subtitle, and later clicks start nothing.
    tx.send(DirNode{home.dir.path.string(), {}, 5u << 20, true});
    // This frame takes the map from the channel, ends the job and keeps the map.
    frame(app);
    EXPECT_FALSE(app.diskmap_job);
    EXPECT_TRUE(is_shown(format_size(5u << 20), "sidebar"));
    EXPECT_FALSE(is_shown("Klasör boyutları", "sidebar"));
    app.page = Page::Categories;
    click(app, "Disk haritası", "sidebar");
    EXPECT_EQ(app.page, Page::DiskMap);
    EXPECT_FALSE(app.diskmap_job);

    // With a valid folder and nothing measured, the first click starts a measurement.
    app.diskmap.reset();
    // With the map gone and the folder valid, the click starts a measurement; it may already be
    // finished when the check below runs.
    click(app, "Disk haritası", "sidebar");
    EXPECT_TRUE(app.diskmap_job || app.diskmap);
    // Records the folder that was measured.
    EXPECT_EQ(app.diskmap_folder, home.dir.path);
}

TEST_F(NavFrames, AppLockEntryIsListedOnlyWithAServiceAndCountsTheLockedApps) {
    App app = start();
    app.applock_state = std::make_shared<AppLockState>();
    settle(app);
    // With no locked apps the entry's subtitle is "Kapalı".
    EXPECT_TRUE(is_shown("Kapalı", "sidebar"));
    EXPECT_TRUE(is_shown(remap_tinted("🔒"), "sidebar"));
    // The subtitle counts the entries of locked_apps, so two apps give "2 uygulama kilitli".
    app.applock_config.locked_apps = {"/Applications/A.app", "/Applications/B.app"};
    frame(app);
    EXPECT_TRUE(is_shown("2 uygulama kilitli", "sidebar"));
    click(app, "Uygulama kilidi", "sidebar");
    EXPECT_EQ(app.page, Page::AppLock);
    EXPECT_TRUE(is_shown("🔒  Uygulama kilidi", "central"));
}

TEST_F(NavFrames, StatisticsCheckboxShowsConsentAndStoresEachToggle) {
    App app = start(ConsentState::Declined);
    settle(app);
    const DrawnText& box = shown("Anonim istatistik gönder", "sidebar");
    EXPECT_EQ(box.colour, kDarkSecondary);
    EXPECT_NEAR(box.centre().y, 700 - 14 - 16, 3) << "14 points above the bottom edge";
    click(app, "Anonim istatistik gönder", "sidebar");
    EXPECT_EQ(app.telemetry.consent_state, ConsentState::Granted);
    // Each toggle rewrites the file at once: the install id, then "yes-hw" or "no", each on a line
    // of its own.
    EXPECT_EQ(test::read_file(telemetry_file()), app.telemetry.install_id + "\nyes-hw\n");
    click(app, "Anonim istatistik gönder", "sidebar");
    EXPECT_EQ(app.telemetry.consent_state, ConsentState::Declined);
    EXPECT_EQ(test::read_file(telemetry_file()), app.telemetry.install_id + "\nno\n");
}

TEST_F(NavFrames, ConsentDialogAsksOnceAndStoresTheAnswer) {
    // One pass per answer, each with a fresh App that has not been asked yet.
    for (bool yes : {false, true}) {
        App app = start(ConsentState::NotAsked);
        settle(app);
        EXPECT_EQ(shown("📊  Anonim kullanım istatistikleri", "consent").size, 19.0f);
        const std::string body = test::joined_text(texts, "consent");
        EXPECT_NE(body.find(test::squeeze("Kovalith'u geliştirmek için tarama ve temizleme sayıları (dosya sayısı, "
                                          "boyut, işletim sistemi) ve donanım bilgileri (işlemci, bellek, disk, "
                                          "ekran kartı, pil: marka, model, doluluk) gönderilsin mi?")),
                  std::string::npos);
        EXPECT_NE(body.find(test::squeeze("Dosya adları, yollar, seri numaraları ve kullanıcı adı asla gönderilmez.")),
                  std::string::npos);
        const DrawnText& allow = shown("İzin ver", "consent");
        const DrawnText& deny = shown("Hayır", "consent");
        EXPECT_EQ(allow.colour, kWhiteCol);
        EXPECT_LT(deny.max.x, allow.min.x) << "\"İzin ver\" stands at the far right";
        ImGuiWindow* dialog = ImGui::FindWindowByName("consent");
        ASSERT_NE(dialog, nullptr);
        // 420 + 2 × 24 = 468 wide.
        EXPECT_NEAR(dialog->Size.x, 420 + 2 * 24, 2) << "content 420 wide, margin 24";

        // The checkbox behind the dialog cannot be used before the answer.
        click(app, "Anonim istatistik gönder", "sidebar");
        EXPECT_EQ(app.telemetry.consent_state, ConsentState::NotAsked);

        click(app, yes ? "İzin ver" : "Hayır", "consent");
        EXPECT_EQ(app.telemetry.consent_state, yes ? ConsentState::Granted : ConsentState::Declined);
        EXPECT_EQ(test::read_file(telemetry_file()), app.telemetry.install_id + (yes ? "\nyes-hw\n" : "\nno\n"));
        frame(app);
        // Searched in every window, so no window of the dialog may still show the button.
        EXPECT_FALSE(is_shown("İzin ver")) << "gone after the answer";
    }
}

// The app-lock page with a service, in a home whose data folder may be written.
class AppLockPage : public NavFrames {
protected:
    App open_page() {
        App app = start();
        // The page needs a service in order to be listed at all.
        app.applock_state = std::make_shared<AppLockState>();
        app.page = Page::AppLock;
        settle(app);
        return app;
    }
};

TEST_F(AppLockPage, SetupRefusesShortOrDifferentPasswordsAndKeepsWhatWasTyped) {
    App app = open_page();
    EXPECT_EQ(shown("🔒  Uygulama kilidi", "central").size, 20.0f);
    EXPECT_TRUE(is_shown("Önce bir şifre belirleyin", "central"));
    EXPECT_TRUE(is_shown("Yeni şifre (en az 4 karakter)", "central"));
    EXPECT_TRUE(is_shown("Şifre tekrar", "central"));
    EXPECT_EQ(shown("Şifreyi unutursanız kilitler kaldırılamaz; bir yere not edin.", "central").size, 12.0f);

    struct Case {
        std::string first, repeat, message;
    } cases[] = {
        {"ğüş", "ğüş", "Şifre en az 4 karakter olmalı"},  // three characters in six bytes
        {"", "", "Şifre en az 4 karakter olmalı"},
        {"abcd", "abce", "Şifreler aynı değil"},
    };
    for (const Case& c : cases) {
        app.password_input = c.first;
        app.repeat_password = c.repeat;
        click(app, "Şifreyi kaydet", "central");
        EXPECT_EQ(app.applock_message, c.message) << c.first;
        EXPECT_EQ(app.password_input, c.first) << "the fields keep their text";
        EXPECT_EQ(app.repeat_password, c.repeat);
        // A refused password leaves the stored hash empty.
        EXPECT_TRUE(app.applock_config.password_hash.empty());
        EXPECT_EQ(shown(c.message, "central").colour, kRedCol);
    }
    // The typed text stays when the page is left and shown again.
    app.page = Page::Categories;
    frame(app);
    app.page = Page::AppLock;
    frame(app);
    EXPECT_EQ(app.password_input, "abcd");
    EXPECT_EQ(app.repeat_password, "abce");
}

TEST_F(AppLockPage, FourCharactersSetThePasswordSaveItAndOpenTheSettings) {
    App app = open_page();
    app.applock_message = "Şifreler aynı değil";
    // Four characters in eight bytes are just enough.
    app.password_input = app.repeat_password = "çğış";
    click(app, "Şifreyi kaydet", "central");
    EXPECT_TRUE(app.settings_unlocked);
    EXPECT_EQ(app.applock_message, "");
    EXPECT_EQ(app.password_input, "");
    EXPECT_EQ(app.repeat_password, "");
    EXPECT_TRUE(verify_password(app.applock_config, "çğış"));
    // Parsing the file written to the fake home must give the same hash as the one kept in memory.
    const AppLockConfig saved = parse_applock_file(test::read_file(applock_file()));
    EXPECT_EQ(saved.password_hash, app.applock_config.password_hash);
    frame(app);
    EXPECT_TRUE(is_shown("Kilitli uygulamalar (0)", "central"));
    EXPECT_TRUE(is_shown("Henüz kilitli uygulama yok.", "central"));
    // Accepts either drawn form of the note: its sentence as one text, or a later phrase of it
    // found in the window's joined text.
    EXPECT_TRUE(is_shown("Kovalith açık olduğu sürece çalışır:", "central") ||
                test::joined_text(texts, "central").find(test::squeeze("ama Cmd+Q ile çıkılırsa kilit")) !=
                    std::string::npos);
}

TEST_F(AppLockPage, UnlockFormTakesTheRightPasswordByButtonOrEnter) {
    App app = open_page();
    set_password(app.applock_config, "geheim");
    frame(app);
    EXPECT_TRUE(is_shown("Ayarları açmak için şifre gerekli", "central"));

    app.password_input = "falsch";
    click(app, "Kilidi aç", "central");
    EXPECT_FALSE(app.settings_unlocked);
    EXPECT_EQ(app.applock_message, "Yanlış şifre");
    EXPECT_EQ(app.password_input, "") << "emptied after every attempt";
    EXPECT_EQ(shown("Yanlış şifre", "central").colour, kRedCol);

    // Typed into the field and submitted with Enter.
    click(app, "Şifre", "central");
    type(app, "geheim");
    EXPECT_EQ(app.password_input, "geheim");
    press_enter(app);
    EXPECT_TRUE(app.settings_unlocked);
    EXPECT_EQ(app.applock_message, "");
    EXPECT_EQ(app.password_input, "");
    frame(app);
    EXPECT_TRUE(is_shown("Kilitli uygulamalar (0)", "central"));

    // Locking again by the button, and by leaving the page.
    click(app, "🔒 Ayarları kilitle", "central");
    EXPECT_FALSE(app.settings_unlocked);
    // Leaving the page locks the settings again and empties the field.
    app.settings_unlocked = true;
    app.page = Page::Hardware;
    frame(app);
    app.page = Page::AppLock;
    frame(app);
    EXPECT_TRUE(is_shown("Ayarları açmak için şifre gerekli", "central"));
    EXPECT_EQ(app.password_input, "");
}

TEST_F(AppLockPage, ChosenApplicationsAreAddedOnceSavedAndHandedToTheService) {
    App app = open_page();
    set_password(app.applock_config, "geheim");
    app.settings_unlocked = true;
    frame(app);
    const DrawnText& add = shown("+ Uygulama ekle…", "central");
    const DrawnText& lock = shown("🔒 Ayarları kilitle", "central");
    EXPECT_EQ(add.colour, kWhiteCol);
    EXPECT_LT(add.max.x, lock.min.x) << "the lock button stands at the far right";

    for (int round = 0; round < 2; ++round) {
        *app.picked_app = "/Applications/Foo.app";
        frame(app);
    }
    ASSERT_EQ(app.applock_config.locked_apps.size(), 1u) << "the same application twice leaves one entry";
    EXPECT_EQ(parse_applock_file(test::read_file(applock_file())).locked_apps, app.applock_config.locked_apps);
    {
        // The service's copy is read under its mutex.
        std::lock_guard lock_state(app.applock_state->mutex);
        EXPECT_EQ(app.applock_state->locked_apps, app.applock_config.locked_apps);
    }
    frame(app);
    EXPECT_TRUE(is_shown("Kilitli uygulamalar (1)", "central"));
    // The row's name is app_display_name of the path, so "Foo".
    EXPECT_EQ(shown("🔒  Foo", "central").size, 15.0f);
    EXPECT_EQ(shown("/Applications/Foo.app", "central").colour, kDarkSecondary);

    *app.picked_app = "/home/u/notes.txt";
    frame(app);
    frame(app);
    EXPECT_EQ(app.applock_message, "/home/u/notes.txt kilitlenemez (sistem uygulaması veya Kovalith)");
    EXPECT_EQ(app.applock_config.locked_apps.size(), 1u);
    EXPECT_EQ(shown(app.applock_message, "central").colour, kRedCol);

    // A removal saves the list in the same frame and empties the message.
    *app.picked_app = "/Applications/Bar.app";
    frame(app);
    frame(app);
    ASSERT_EQ(app.applock_config.locked_apps.size(), 2u);
    const DrawnText& bar_row = shown("🔒  Bar", "central");
    // The matching "Kilidi kaldır" button is the one whose centre lies within 10 points of Bar's
    // row.
    const float row_y = bar_row.centre().y;
    const DrawnText* remove = nullptr;
    for (const DrawnText& t : texts)
        if (t.text == test::squeeze("Kilidi kaldır") && std::abs(t.centre().y - row_y) < 10) remove = &t;
    ASSERT_NE(remove, nullptr);
    click_at(app, remove->centre());
    EXPECT_EQ(app.applock_config.locked_apps, std::vector<std::filesystem::path>{"/Applications/Foo.app"});
    EXPECT_EQ(parse_applock_file(test::read_file(applock_file())).locked_apps, app.applock_config.locked_apps);
    EXPECT_EQ(app.applock_message, "");
}

TEST_F(AppLockPage, AFileChosenForSettingsThatWereLockedMeanwhileIsDropped) {
    App app = open_page();
    set_password(app.applock_config, "geheim");
    app.settings_unlocked = true;
    frame(app);
    // While away from the page the settings are locked again, so the file chosen then is dropped
    // even though the settings are unlocked again before the next frame on the page.
    app.page = Page::Hardware;
    *app.picked_app = "/Applications/Foo.app";
    frame(app);
    app.page = Page::AppLock;
    app.settings_unlocked = true;
    frame(app);
    EXPECT_TRUE(app.applock_config.locked_apps.empty());
}

TEST(AppLockNames, DisplayNameIsTheStemOfTheLastComponent) {
    struct Case {
        std::filesystem::path path;
        std::string name;
    } cases[] = {
        {"/Applications/Foo.app", "Foo"},
        {"/Applications/Foo.bar.app", "Foo.bar"},
        {"/home/u/.hidden", ".hidden"},
        {"/Applications/Foo.app/", ""},
        {"/", ""},
        {"/x/caf\xE9.app", "caf\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(app_display_name(c.path), c.name) << c.path;
}

// The app-lock settings cannot be saved: there is no data folder.
class AppLockWithoutDataFolder : public AppLockPage {
protected:
    void SetUp() override {
        AppLockPage::SetUp();
        setenv("XDG_CONFIG_HOME", "relative/config", 1);  // a relative folder counts as unknown
    }
};

TEST_F(AppLockWithoutDataFolder, FailedSavesShowTheErrorAndKeepTheChangeInMemory) {
    App app = open_page();
    app.password_input = app.repeat_password = "geheim";
    click(app, "Şifreyi kaydet", "central");
    // A failed save shows its error but still unlocks, and keeps the new password in memory.
    EXPECT_EQ(app.applock_message, "Kaydedilemedi: no config folder");
    EXPECT_TRUE(app.settings_unlocked) << "unlocked also when saving failed";
    EXPECT_TRUE(verify_password(app.applock_config, "geheim")) << "the password holds in memory";

    *app.picked_app = "/Applications/Foo.app";
    app.applock_message.clear();
    frame(app);
    frame(app);
    // The app is added in memory even though the save fails.
    EXPECT_EQ(app.applock_config.locked_apps.size(), 1u);
    EXPECT_EQ(app.applock_message, "Kaydedilemedi: no config folder");
    EXPECT_EQ(shown("Kaydedilemedi: no config folder", "central").colour, kRedCol);
    std::lock_guard lock(app.applock_state->mutex);
    // The service gets the new list even when the save has failed.
    EXPECT_EQ(app.applock_state->locked_apps.size(), 1u) << "handed to the service after the save";
}

// The unlock dialog, with a fake "open" program that records what it was asked to open.
class UnlockDialog : public NavFrames {
protected:
    // The fake opener writes the path it was given into this file.
    std::filesystem::path opened = home.dir / "opened.txt";

    void SetUp() override {
        NavFrames::SetUp();
        const std::filesystem::path bin = home.dir / "bin";
        // The script writes its first argument, with no trailing newline, into the file, so the
        // content can be compared to the path exactly.
        test::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
        chmod((bin / "xdg-open").c_str(), 0755);
        // The fake bin folder comes first in PATH, so "xdg-open" finds the script before any real
        // opener.
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    App with_pending(const std::filesystem::path& path) {
        App app = start();
        app.applock_state = std::make_shared<AppLockState>();
        // The dialog needs a pending app that the service is blocking and a password that can be
        // checked.
        app.applock_state->blocked.insert(path);
        set_password(app.applock_config, "geheim");
        app.pending_app = path;
        settle(app);
        return app;
    }
    std::string wait_for_opened() {
        // Waits up to 6000 × 10 ms for the script to create the file.
        for (int i = 0; i < 6000 && !std::filesystem::exists(opened); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The shell creates the file before printf writes into it, so this short wait lets the
        // write finish before the file is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::filesystem::exists(opened) ? test::read_file(opened) : "";
    }
};

TEST_F(UnlockDialog, WrongPasswordStaysWithTheMessageAndTheRightOneOpensTheApplication) {
    const std::filesystem::path path = "/Applications/Foo.app";
    App app = with_pending(path);
    EXPECT_EQ(shown("🔒  Foo kilitli", "applock").size, 19.0f);
    EXPECT_TRUE(is_shown("Açmak için Kovalith şifresini girin.", "applock"));
    EXPECT_EQ(shown("Aç", "applock").colour, kWhiteCol);
    EXPECT_LT(shown("Vazgeç", "applock").max.x, shown("Aç", "applock").min.x);

    // The field has the focus: typing goes into it, Enter submits.
    type(app, "falsch");
    EXPECT_EQ(app.password_input, "falsch");
    press_enter(app);
    EXPECT_TRUE(app.pending_app) << "the dialog stays";
    EXPECT_EQ(app.applock_message, "Yanlış şifre");
    EXPECT_EQ(app.password_input, "");
    frame(app);
    EXPECT_EQ(shown("Yanlış şifre", "applock").colour, kRedCol);

    // While the dialog is open, the app-lock page behind it does not show the message.
    app.page = Page::AppLock;
    frame(app);
    EXPECT_FALSE(is_shown("Yanlış şifre", "central")) << "while the dialog is open only it shows the message";

    type(app, "geheim");
    click(app, "Aç", "applock");
    EXPECT_FALSE(app.pending_app);
    EXPECT_EQ(app.applock_message, "");
    EXPECT_EQ(app.password_input, "");
    EXPECT_EQ(wait_for_opened(), path.string());
    std::lock_guard lock(app.applock_state->mutex);
    // A right password takes the app out of blocked and records when it was unlocked.
    EXPECT_FALSE(app.applock_state->blocked.count(path));
    EXPECT_TRUE(app.applock_state->unlocked_at.count(path));
}

TEST_F(UnlockDialog, CancelLetsTheApplicationGoWithoutOpeningIt) {
    const std::filesystem::path path = "/Applications/Foo.app";
    App app = with_pending(path);
    ImGuiIO& io = ImGui::GetIO();
    // Neither Escape nor a click outside closes it.
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
    frame(app);
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
    click_at(app, ImVec2(5, 5));
    ASSERT_TRUE(app.pending_app);
    click(app, "Vazgeç", "applock");
    EXPECT_FALSE(app.pending_app);
    std::lock_guard lock(app.applock_state->mutex);
    // Cancelling removes the block but records no unlock, and the opener is never run.
    EXPECT_FALSE(app.applock_state->blocked.count(path));
    EXPECT_FALSE(app.applock_state->unlocked_at.count(path)) << "nothing opened";
    EXPECT_FALSE(std::filesystem::exists(opened));
}

TEST_F(UnlockDialog, WithoutAServiceTheRightPasswordOnlyClosesTheDialog) {
    // start() leaves app.applock_state unset, so there is no service here.
    App app = start();
    set_password(app.applock_config, "geheim");
    app.pending_app = "/Applications/Foo.app";
    settle(app);
    type(app, "geheim");
    press_enter(app);
    EXPECT_FALSE(app.pending_app);
    // Gives a wrongly launched opener time to write its file before the file's absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(opened));
}

}  // namespace
}  // namespace kovalith
