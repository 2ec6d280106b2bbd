// Tab and Shift+Tab that run off either end of a page go round to its other end.
#include "page_focus.h"

#include "core.h"

namespace host::detail {

extern const std::string_view focus_round_js[];  // js/focus-round.js

namespace {

// The script world the host's own scripts run in: the page's scripts cannot
// change what they call.
constexpr const char* kHostWorld = "host";

// Whether the page of `w` can take the focus now: its window, the one `widget`
// names, is still there and not going, and its view is realized and shown.
bool takes_focus(const WindowRef& w, GtkWidget* widget) {
  return window_stays(w) && w.window == widget && w.view && gtk_widget_get_realized(GTK_WIDGET(w.view)) &&
         gtk_widget_get_mapped(GTK_WIDGET(w.view));
}

// The window is asked to move its focus on by Tab while the view holds it: the page
// is handing its focus over, having found no control further on from where its Tab
// started. That start is not always a control: after a pointer press it is where
// the pointer pressed (a title, a greyed button), so the engine itself cannot be
// asked to Tab again from the page's end. The view keeps the focus, and a script
// moves the page's focus to the control at the other end.
// The engine hands over in two ways for one press: the page gives its focus away
// while it handles the press, and then the press itself, which the page left
// unused, comes to the window. Only the first moves the focus. The script is a
// message to the page like the key presses after this one, so it runs before them.
gboolean on_window_focus(GtkWidget* widget, GtkDirectionType direction, gpointer data) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  auto* w = static_cast<WindowRef*>(data);
  if (!takes_focus(*w, widget)) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(w->view)) return FALSE;  // the view takes it as usual
  GdkEvent* current = gtk_get_current_event();
  const bool unused_press = current && current->type == GDK_KEY_PRESS;
  if (current) gdk_event_free(current);
  if (unused_press) return TRUE;
  // The engine takes numbers, texts and dictionaries as arguments: 1 forward, 0 back.
  const int forward = direction == GTK_DIR_TAB_FORWARD ? 1 : 0;
  call_in_page(w->view, focus_round_js[0], {{"forward", g_variant_new_int32(forward)}}, kHostWorld);
  return TRUE;
}

}  // namespace

void keep_focus_in_page(WindowRef& w) { g_signal_connect(w.window, "focus", G_CALLBACK(on_window_focus), &w); }

}  // namespace host::detail
