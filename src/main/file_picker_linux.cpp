// The file and folder picker through GTK's native file chooser, driven from the frame loop.
#include "file_picker.h"

#include <utility>

#include <gtk/gtk.h>

namespace kovalith {

namespace {

// Shared by `open_file_picker` and `on_response`; `dialog` is non-null exactly while a picker is
// open, which limits the program to one picker.
struct PickerState {
    GtkFileChooserNative* dialog = nullptr;
    std::function<void(std::filesystem::path)> on_pick;
};
PickerState picker;

// Computed once: a failed GTK start is never retried, and every later open returns false.
bool gtk_ready() {
    static const bool ready = [] {
        gtk_disable_setlocale();  // the program has set the locale categories it takes from the user
        g_set_prgname("kovalith");
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return ready;
}

// Runs inside `gtk_main_iteration_do`, so only during `pump_file_picker` on the UI thread. A
// cancel or a missing filename leaves `chosen` empty and drops `on_pick` uncalled.
void on_response(GtkNativeDialog* dialog, gint response, gpointer) {
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = std::filesystem::path(file);
            g_free(file);
        }
    }
    // The state is cleared before the callback runs, so the callback may open a new picker; it is
    // nulled explicitly because a moved-from `std::function` need not be empty.
    auto on_pick = std::move(picker.on_pick);
    picker.on_pick = nullptr;
    picker.dialog = nullptr;
    // Drops the reference that `gtk_file_chooser_native_new` gave.
    g_object_unref(dialog);
    gdk_display_flush(gdk_display_get_default());  // the hidden dialog leaves the screen now
    if (chosen && on_pick) on_pick(std::move(*chosen));
}

}  // namespace

bool open_file_picker(PickerKind kind, const std::optional<std::filesystem::path>& start,
                      std::function<void(std::filesystem::path)> on_pick,
                      const std::optional<PickerFilter>& filter) {
    if (picker.dialog != nullptr || !gtk_ready()) return false;
    const bool folder = kind == PickerKind::Folder;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        folder ? "Klasör seç" : "Dosya seç", nullptr,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    // An empty path counts as no start, leaving the folder to GTK.
    if (start && !start->empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start->c_str());
    if (filter && !folder) {
        GtkFileFilter* files = gtk_file_filter_new();
        gtk_file_filter_set_name(files, filter->name.c_str());
        // Example: extension "csv" becomes the pattern "*.csv".
        gtk_file_filter_add_pattern(files, ("*." + filter->extension).c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), files);  // the chooser takes the reference
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    picker.dialog = dialog;
    picker.on_pick = std::move(on_pick);
    // Returns at once; the answer arrives through `on_response` while the frame loop pumps.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return true;
}

bool file_picker_open() { return picker.dialog != nullptr; }

void pump_file_picker() {
    if (!gtk_ready()) return;
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace kovalith
