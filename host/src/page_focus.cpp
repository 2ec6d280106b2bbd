// Tab and Shift+Tab that run off either end of a page go round to its other end.
#include "page_focus.h"

#include "core.h"

namespace host::detail {

namespace {

// A Tab (Shift+Tab when backward) as the keyboard gives it, sent to the view alone.
// The page has no focused element any more, so the engine moves its focus from the
// document's start (or end): to its first (or last) control, in its own Tab order,
// skipping what is inert or disabled.
void send_tab(WebKitWebView* view, bool forward) {
  GtkWidget* widget = GTK_WIDGET(view);
  GdkWindow* target = gtk_widget_get_window(widget);
  if (!target) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
  guint16 keycode = 0;
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_Tab, &keys, &n_keys) &&
      n_keys > 0)
    keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;  // ours, not the user's
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = forward ? 0 : GDK_SHIFT_MASK;
    event->key.keyval = forward ? GDK_KEY_Tab : GDK_KEY_ISO_Left_Tab;
    event->key.hardware_keycode = keycode;
    event->key.string = g_strdup("");
    event->key.length = 0;
    if (keyboard) gdk_event_set_device(event, keyboard);
    gtk_widget_event(widget, event);
    gdk_event_free(event);
  }
}

// Whether the page of `w` can take a key now: its window, the one `widget` names,
// is still there and not being destroyed, and its view is realized and shown.
bool takes_keys(const WindowRef& w, GtkWidget* widget) {
  return w.alive && w.window == widget && w.view && !gtk_widget_in_destruction(widget) &&
         gtk_widget_get_realized(GTK_WIDGET(w.view)) && gtk_widget_get_mapped(GTK_WIDGET(w.view));
}

// The window is asked to move its focus on by Tab while the view holds it: the page
// is handing its focus over. The view keeps it, and the page's focus goes round.
// The engine hands over in two ways for one press: the page gives its focus away
// while it handles the press, and then the press itself, which the page left
// unused, comes to the window. Only the first moves the focus. On a page with no
// control the Tab sent round is handed over too; the focus then stays on the view.
gboolean on_window_focus(GtkWidget* widget, GtkDirectionType direction, gpointer data) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  auto* w = static_cast<WindowRef*>(data);
  if (!takes_keys(*w, widget)) return FALSE;
  if (gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(w->view)) return FALSE;  // the view takes it as usual
  GdkEvent* current = gtk_get_current_event();
  const bool unused_press = current && current->type == GDK_KEY_PRESS;
  if (current) gdk_event_free(current);
  if (unused_press || w->focus_wrapped) return TRUE;
  w->focus_wrapped = true;
  // At once, so the Tab joins the engine's queue of key presses straight after the
  // one being handled.
  send_tab(w->view, direction == GTK_DIR_TAB_FORWARD);
  return TRUE;
}

// A press of the user's (not a copy the engine hands back, which keeps its time).
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* w = static_cast<WindowRef*>(data);
  if (!event->send_event && event->time != w->last_key_press) {
    w->last_key_press = event->time;
    w->focus_wrapped = false;
  }
  return FALSE;
}

}  // namespace

void keep_focus_in_page(WindowRef& w) {
  g_signal_connect(w.window, "focus", G_CALLBACK(on_window_focus), &w);
  g_signal_connect(w.view, "key-press-event", G_CALLBACK(on_key_press), &w);
}

}  // namespace host::detail
