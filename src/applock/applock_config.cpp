// Reading and writing the app-lock settings file.
#include "applock/applock_config.h"

#include "platform/errors.h"
#include "platform/path_text.h"
#include "telemetry/data_folder.h"
#include "util/text.h"

#include <string_view>

namespace kovalith {

namespace {

// The file's name inside the data folder, shared by the load and the save so that both address the
// same file.
constexpr const char* kFileName = "applock";

}  // namespace

std::string applock_file_text(const AppLockConfig& config) {
    std::string text = config.salt + "\n" + config.password_hash + "\n";
    for (const auto& app : config.locked_apps) text += path_display(app) + "\n";
    return text;
}

AppLockConfig parse_applock_file(const std::string& text) {
    AppLockConfig config;
    const auto lines = split_lines(text, CarriageReturns::DroppedBeforeFeed);
    if (lines.size() > 0) config.salt = std::string(lines[0]);
    if (lines.size() > 1) config.password_hash = std::string(lines[1]);
    for (size_t i = 2; i < lines.size(); ++i) {
        // Blank lines are skipped, so the trailing line feed or an empty line adds no path; a text
        // of two lines or fewer yields no locked apps.
        if (!lines[i].empty()) config.locked_apps.emplace_back(std::string(lines[i]));
    }
    return config;
}

AppLockConfig load_applock_from(const std::optional<std::filesystem::path>& folder) {
    // With no folder or no readable text, the caller gets an empty record, which reads as "no
    // password set" rather than as an error.
    if (!folder) return {};
    auto text = read_settings_file(*folder, kFileName);
    if (!text) return {};
    return parse_applock_file(*text);
}

std::optional<SystemError> save_applock_to(const std::optional<std::filesystem::path>& folder,
                                           const AppLockConfig& config) {
    // Unlike the load, a missing folder is reported, because a save that silently did nothing
    // would lose the settings.
    if (!folder) return SystemError::other("no config folder");
    // The file holds the password's salt and digest: for its owner's eyes only.
    return write_settings_file(*folder, kFileName, applock_file_text(config), 0600);
}

// The data folder is looked up anew on each call rather than cached.
AppLockConfig load_applock() { return load_applock_from(data_folder()); }

std::optional<SystemError> save_applock(const AppLockConfig& config) {
    return save_applock_to(data_folder(), config);
}

}  // namespace kovalith
