// The desktop build of the plug-ins' desktop calls: GTK file choosers and
// message dialogs, GIO's default handlers, and window moves started from the
// pointer press that a drag region received.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>

#include "common.h"
#include "host/callback_guard.h"
#include "desktop.h"

namespace host::plugins::detail {

namespace {

// The last pointer press any widget received, for window moves.
struct Press {
  // Registered as a GObject weak pointer, so GObject sets it to null when that toplevel is
  // destroyed.
  GtkWidget* toplevel = nullptr;  // weak
  guint button = 0;
  gint x_root = 0, y_root = 0;
  // The event's timestamp, passed on to gtk_window_begin_move_drag.
  guint32 time = 0;
} last_press;

// An emission hook runs for every button-press-event on any widget. Only single presses are
// recorded (GDK_BUTTON_PRESS), so a double press leaves the first press in place. Returning TRUE
// keeps the hook installed.
gboolean on_press(GSignalInvocationHint*, guint n, const GValue* params, gpointer) {
  if (n < 2) return TRUE;
  auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
  auto* event = static_cast<GdkEvent*>(g_value_get_boxed(&params[1]));
  if (!widget || !event || event->type != GDK_BUTTON_PRESS) return TRUE;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!gtk_widget_is_toplevel(top)) return TRUE;
  // The previous toplevel's weak pointer is removed before overwriting. Otherwise that window's
  // later destruction would null the new record.
  if (last_press.toplevel) g_object_remove_weak_pointer(G_OBJECT(last_press.toplevel), reinterpret_cast<gpointer*>(&last_press.toplevel));
  last_press = Press{top, event->button.button, gint(event->button.x_root), gint(event->button.y_root), event->button.time};
  g_object_add_weak_pointer(G_OBJECT(top), reinterpret_cast<gpointer*>(&last_press.toplevel));
  return TRUE;  // stay connected
}

// A move follows the pointer only while the press that asked for it lasts.
bool left_button_held() {
  // Reads the pointer's current button mask against the recorded toplevel's GdkWindow. It answers
  // false when that window is unrealized or there is no pointer.
  GdkWindow* w = gtk_widget_get_window(last_press.toplevel);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(last_press.toplevel));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!w || !pointer) return false;
  GdkModifierType mask{};
  gdk_device_get_state(pointer, w, nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

// The toplevel that has the focus, to own a dialog.
GtkWindow* active_window() {
  // When several toplevels are active, the last one in the list wins. With none active, null is
  // returned and the dialog has no parent.
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* l = all; l; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) found = GTK_WINDOW(l->data);
  g_list_free(all);
  return found;
}

// Carries the completion callback across the "response" signal on the heap; the response handler
// deletes it.
struct Pending {
  DialogDone done;
  bool multiple = false;
};

// Accept gives filenames; any other response (cancel, closing) answers null. A single choice
// answers the first path, or null if GTK returned none. Each filename is freed after being copied
// into the JSON.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    if (p->multiple)
      answer = std::move(paths);
    else if (!paths.empty())
      answer = paths[0];
  }
  // The callback is moved out before the Pending and the dialog are released, then run under
  // guard_callback with a descriptive label.
  auto done = std::move(p->done);
  delete p;
  g_object_unref(dialog);
  guard_callback("a file dialog's answer", [&] { done(std::move(answer)); });
}

}  // namespace

void track_pointer_presses() {
  // The static flag makes later calls do nothing, so the hook is added once per process.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The class is referenced so that g_signal_lookup can find the widget signal.
  g_type_class_ref(GTK_TYPE_WIDGET);  // the signal exists once the class does; kept for the process
  if (guint id = g_signal_lookup("button-press-event", GTK_TYPE_WIDGET))
    g_signal_add_emission_hook(id, 0, on_press, nullptr, nullptr);
}

korvo::Result<void> begin_window_move(const Window& window) {
  // All four conditions are needed: a live recorded toplevel, button 1, a GtkWindow, and the left
  // button still down. `window` supplies only the label in the error text.
  if (!last_press.toplevel || last_press.button != 1 || !GTK_IS_WINDOW(last_press.toplevel) || !left_button_held())
    return korvo::error("no left-button press to move window `" + window.label() + "` with");
  gtk_window_begin_move_drag(GTK_WINDOW(last_press.toplevel), gint(last_press.button), last_press.x_root,
                             last_press.y_root, last_press.time);
  return {};
}

korvo::Result<void> toggle_window_maximize(const Window& window) { return maximize_or_restore(window); }

void show_file_dialog(const FileDialogRequest& r, DialogDone done) {
  // Save takes precedence over directory, so save = true with directory = true opens a save
  // chooser.
  GtkFileChooserAction action = r.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = r.title.empty() ? (r.save ? "Save File" : r.directory ? "Select Folder" : "Open File")
                                      : r.title.c_str();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, active_window(), action, r.save ? "_Save" : "_Open", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Multiple selection is never set for a save dialog.
  gtk_file_chooser_set_select_multiple(chooser, r.multiple && !r.save);
  if (r.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& f : r.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // A "*" extension adds the pattern "*", and "png" adds "*.png".
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  // An existing directory becomes the current folder. Otherwise a save dialog takes the whole
  // string as the file name, and an open dialog selects it as a file.
  if (r.default_path) {
    if (g_file_test(r.default_path->c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, r.default_path->c_str());
    else if (r.save)
      gtk_file_chooser_set_current_name(chooser, r.default_path->c_str());
    else
      gtk_file_chooser_set_filename(chooser, r.default_path->c_str());
  }
  // `multiple` decides in on_file_response whether a list or a single path is answered.
  auto* pending = new Pending{std::move(done), r.multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message(const MessageRequest& r, DialogDone done) {
  // Any kind other than "error" or "warning" shows an info dialog.
  GtkMessageType type = r.kind == "error" ? GTK_MESSAGE_ERROR : r.kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(active_window(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                             r.message.c_str());
  if (!r.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), r.title.c_str());
  auto d = GTK_DIALOG(dialog);
  // In YesNo, cancel_label renames No and ok_label renames Yes. Any buttons value other than YesNo
  // or OkCancel gets a single OK button.
  if (r.buttons == "YesNo") {
    gtk_dialog_add_button(d, r.cancel_label ? r.cancel_label->c_str() : "_No", GTK_RESPONSE_NO);
    gtk_dialog_add_button(d, r.ok_label ? r.ok_label->c_str() : "_Yes", GTK_RESPONSE_YES);
  } else {
    if (r.buttons == "OkCancel")
      gtk_dialog_add_button(d, r.cancel_label ? r.cancel_label->c_str() : "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(d, r.ok_label ? r.ok_label->c_str() : "_OK", GTK_RESPONSE_OK);
  }
  auto* pending = new Pending{std::move(done), false};
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dlg, gint response, gpointer data) {
                     auto* p = static_cast<Pending*>(data);
                     auto finish = std::move(p->done);
                     delete p;
                     gtk_widget_destroy(GTK_WIDGET(dlg));
                     guard_callback("a message dialog's answer", [&] {
                       // Only OK or Yes answers true; Cancel, No or closing the dialog answers
                       // false.
                       finish(nlohmann::json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
                     });
                   }),
                   pending);
  gtk_widget_show(dialog);
}

korvo::Result<void> launch_uri(const std::string& uri) {
  GError* err = nullptr;
  // GIO picks the handler for the URI's scheme. The error is GIO's message, or the fixed text when
  // GIO set none.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
    std::string why = err ? err->message : "no application handles this address";
    if (err) g_error_free(err);
    return korvo::error(why);
  }
  return {};
}

}  // namespace host::plugins::detail
