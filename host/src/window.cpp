// Native windows: a GTK window holding one WebKit web view, built from a
// WindowSettings, and the Window operations carried out on the UI thread.
#include <cmath>

#include "context_menu.h"
#include "core.h"
#include "options.h"
#include "page_focus.h"
#include "painting.h"

namespace host::detail {

// Only the first element is read, as the whole bootstrap script text.
extern const std::string_view bootstrap_js[];  // js/bootstrap.js

// Copies the script and replaces the last "__HOST_INIT__" with a JSON object holding the token,
// label and IPC handler name. If the marker is absent, the script comes back unchanged.
// nlohmann::json sorts object keys, so the result reads {"handler":…,"label":…,"token":…}.
std::string bootstrap_script(const std::string& token, const std::string& label) {
  std::string js(bootstrap_js[0]);
  nlohmann::json init = {{"token", token}, {"label", label}, {"handler", kIpcHandler}};
  static constexpr std::string_view marker = "__HOST_INIT__";
  // rfind replaces the last occurrence, so any earlier mention of the marker in the script is left
  // as text.
  auto at = js.rfind(marker);
  if (at != std::string::npos) js.replace(at, marker.size(), init.dump());
  return js;
}

namespace {

WindowRef* ref_of(gpointer data) { return static_cast<WindowRef*>(data); }

// Turns logical GTK pixels into physical ones and clamps negatives to zero; 800×600 at scale 2
// gives 1600×1200.
PhysicalSize scaled(int w, int h, int scale) {
  return {static_cast<std::uint32_t>(std::max(0, w * scale)), static_cast<std::uint32_t>(std::max(0, h * scale))};
}

// Returning TRUE stops GTK's default handler from destroying the window, so a hook that prevents
// the close keeps it open.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = ref_of(data);
  WindowEvent e{WindowEvent::Kind::CloseRequested};
  w->owner->dispatch_window_event(w, e);
  return e.close_prevented() ? TRUE : FALSE;
}

// The owner checks the record is still registered before tearing it down.
void on_destroy(GtkWidget*, gpointer data) { ref_of(data)->owner->window_destroyed(ref_of(data)); }

// GTK sends configure events for reasons other than size or position changes; the cached last_*
// values make Resized and Moved fire only when something actually changed. Returning FALSE lets
// GTK go on handling the event.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data) {
  auto* w = ref_of(data);
  int scale = gtk_widget_get_scale_factor(widget);
  if (ev->width != w->last_width || ev->height != w->last_height) {
    w->last_width = ev->width;
    w->last_height = ev->height;
    WindowEvent e{WindowEvent::Kind::Resized};
    e.size = scaled(ev->width, ev->height, scale);
    w->owner->dispatch_window_event(w, e);
  }
  if (ev->x != w->last_x || ev->y != w->last_y) {
    w->last_x = ev->x;
    w->last_y = ev->y;
    WindowEvent e{WindowEvent::Kind::Moved};
    e.position = {ev->x * scale, ev->y * scale};
    w->owner->dispatch_window_event(w, e);
  }
  return FALSE;
}

// Returning FALSE leaves GTK's own focus handling in place.
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  ref_of(data)->owner->dispatch_window_event(ref_of(data), WindowEvent{WindowEvent::Kind::Focused});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  ref_of(data)->owner->dispatch_window_event(ref_of(data), WindowEvent{WindowEvent::Kind::Unfocused});
  return FALSE;
}

// Fires on notify::scale-factor and reports the new integer scale of the widget.
void on_scale(GObject* obj, GParamSpec*, gpointer data) {
  WindowEvent e{WindowEvent::Kind::ScaleFactorChanged};
  e.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(obj));
  ref_of(data)->owner->dispatch_window_event(ref_of(data), e);
}

// Only the program's own pages may be shown; every other navigation, dropped
// files and pop-up windows included, is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Response decisions, about content already fetched, keep WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Pop-up and new-window requests are ignored outright, so no second view is created.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
  std::string_view u = uri ? uri : "";
  const std::string& origin = ref_of(data)->owner->origin;
  bool own = u.substr(0, origin.size()) == origin && (u.size() == origin.size() || u[origin.size()] == '/');
  if (own || u == "about:blank" || u == "about:srcdoc") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page (or an automation client) asked to close its view: a close request.
void on_view_close(WebKitWebView*, gpointer data) { request_close(*ref_of(data)); }

// Only a committed load means a new document has replaced the old one; earlier load stages keep
// the previous document's state.
void on_load_changed(WebKitWebView*, WebKitLoadEvent ev, gpointer data) {
  if (ev != WEBKIT_LOAD_COMMITTED) return;
  // A new document has no listeners yet, and waits for none of the answers the one
  // before it was waiting for.
  ref_of(data)->listeners.clear();
  end_pending_calls(*ref_of(data));
}

void add_script(WebKitUserContentManager* ucm, const std::string& source, const std::string& origin) {
  std::string pattern = origin + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* s = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(ucm, s);
  webkit_user_script_unref(s);
}

// Needs width × height × 4 bytes of RGBA; a 16×16 icon needs 1024. g_bytes_new_static wraps the
// icon's buffer without copying it, and the row stride is width × 4.
GdkPixbuf* icon_pixbuf(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < size_t(icon.width) * icon.height * 4) return nullptr;
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pb = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width), int(icon.height),
                                            int(icon.width) * 4);
  g_bytes_unref(bytes);
  return pb;
}

}  // namespace

// A window stays only while its record is alive, it still has a widget, and GTK is not already
// destroying that widget.
bool window_stays(const WindowRef& w) { return w.alive && w.window && !gtk_widget_in_destruction(w.window); }

// Lets at most one close request be in flight per window; further calls return false until
// close_request_arrived clears the flag.
bool close_request_goes(WindowRef& w) {
  if (!w.alive || w.close_requested) return false;
  w.close_requested = true;
  return true;
}

void close_request_arrived(WindowRef& w) { w.close_requested = false; }

namespace {

// A close request reaching its window from the main loop, as the window manager's
// does: the delete event, which window-event hooks may refuse. The request has
// ended whatever comes of it, also when a modal dialog's grab drops the event.
gboolean deliver_close_request(gpointer data) {
  // The heap weak_ptr is locked here; if the record has been freed, the request is dropped.
  auto w = static_cast<std::weak_ptr<WindowRef>*>(data)->lock();
  if (!w) return G_SOURCE_REMOVE;
  // The flag is cleared before any early return, so a request that finds the window gone does not
  // block later ones.
  close_request_arrived(*w);
  if (!window_stays(*w)) return G_SOURCE_REMOVE;
  GdkWindow* target = gtk_widget_get_window(w->window);
  if (!target) return G_SOURCE_REMOVE;
  // A synthetic delete event goes through gtk_main_do_event, so on_delete and its hooks run just
  // as for a window-manager close. gdk_event_free releases the event's window, hence the extra
  // reference taken on it.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(target));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  return G_SOURCE_REMOVE;
}

}  // namespace

// The request reaches the window later, from the main loop, and holds no more than
// a weak reference to it: a window the request finds gone, or going, is left be. A
// window that was never shown has nothing to close.
void request_close(WindowRef& w) {
  // An unrealized window has no GdkWindow to receive the delete event.
  if (!window_stays(w) || !gtk_widget_get_realized(w.window)) return;
  if (!close_request_goes(w)) return;
  // The idle source runs once because the callback returns G_SOURCE_REMOVE; the destroy notify
  // then frees the heap-allocated weak_ptr.
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_close_request, new std::weak_ptr<WindowRef>(w.weak_from_this()),
                  [](gpointer data) { delete static_cast<std::weak_ptr<WindowRef>*>(data); });
}

// Fails before creating any widget if the URL cannot be resolved or the named parent is missing or
// has no widget. It then builds the record, the GTK window, the page scripts, the web view and the
// signal hookups, sets the position, starts the load, and shows the window only when it is
// visible.
korvo::Result<std::shared_ptr<WindowRef>> build_native_window(AppCore& core, WebKitWebContext* web_context,
                                                              const WindowSettings& c, const std::string& token) {
  auto address = window_address(core.origin, c.url);
  if (!address) return korvo::error(address.error());
  const std::string& uri = *address;
  GtkWindow* parent = nullptr;
  if (c.parent) {
    auto p = core.find_window(*c.parent);
    if (!p || !p->window) return korvo::error("parent window `" + *c.parent + "` not found");
    parent = GTK_WINDOW(p->window);
  }

  auto w = std::make_shared<WindowRef>();
  // The owner pointer is used by the signal callbacks, while the weak core reference lets Window
  // operations detect that the core is gone.
  w->owner = &core;
  w->core = core.weak_from_this();
  w->label = c.label;
  w->config = c;

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gw = GTK_WINDOW(win);
  w->window = win;
  gtk_window_set_title(gw, c.title.c_str());
  gtk_window_set_default_size(gw, int(std::lround(c.width)), int(std::lround(c.height)));
  GdkGeometry geo{};
  int hints = 0;
  // When only one minimum is given, the other defaults to 0.
  if (c.min_width || c.min_height) {
    geo.min_width = int(std::lround(c.min_width.value_or(0)));
    geo.min_height = int(std::lround(c.min_height.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (c.max_width || c.max_height) {
    // When only one maximum is given, the other becomes G_MAXINT16; a max_width of 800 alone
    // leaves the height capped at 32767.
    geo.max_width = int(std::lround(c.max_width.value_or(G_MAXINT16)));
    geo.max_height = int(std::lround(c.max_height.value_or(G_MAXINT16)));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(gw, nullptr, &geo, GdkWindowHints(hints));
  gtk_window_set_resizable(gw, c.resizable);
  gtk_window_set_decorated(gw, c.decorations);
  gtk_window_set_deletable(gw, c.closable);
  gtk_window_set_keep_above(gw, c.always_on_top);
  gtk_window_set_keep_below(gw, c.always_on_bottom);
  if (c.visible_on_all_workspaces) gtk_window_stick(gw);
  gtk_window_set_skip_taskbar_hint(gw, c.skip_taskbar);
  gtk_window_set_accept_focus(gw, c.focusable);
  // Focus on map is asked for only when the window may take focus at all.
  gtk_window_set_focus_on_map(gw, c.focus && c.focusable);
  if (c.transparent) {
    // The RGBA visual is used only if the screen offers one; app-paintable stops GTK from painting
    // an opaque background under the page.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win))) gtk_widget_set_visual(win, visual);
    gtk_widget_set_app_paintable(win, TRUE);
  }
  // GTK has one theme variant per process: a window that asks for one sets it for
  // every window and dialog, and the pages' prefers-color-scheme follows it.
  if (c.theme)
    g_object_set(gtk_settings_get_for_screen(gtk_widget_get_screen(win)), "gtk-application-prefer-dark-theme",
                 *c.theme == "dark" ? TRUE : FALSE, nullptr);
  // The child stays above its parent and is destroyed along with it.
  if (parent) {
    gtk_window_set_transient_for(gw, parent);
    gtk_window_set_destroy_with_parent(gw, TRUE);
  }
  // The window keeps its own reference to the icon, so the local one is dropped.
  if (core.ctx.icon)
    if (GdkPixbuf* pb = icon_pixbuf(*core.ctx.icon)) {
      gtk_window_set_icon(gw, pb);
      g_object_unref(pb);
    }

  // Page scripts: the bootstrap, then the program's scripts, then the plug-ins'.
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  w->ucm = ucm;
  // The handler is registered with reply, and the signal is connected under a detailed name built
  // from the same handler name, so only its messages reach on_ipc_message.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kIpcHandler, nullptr);
  g_signal_connect(ucm, (std::string("script-message-with-reply-received::") + kIpcHandler).c_str(),
                   G_CALLBACK(on_ipc_message), w.get());
  // The bootstrap is added first so it runs at document start before the program's and the
  // plug-ins' scripts.
  add_script(ucm, bootstrap_script(token, c.label), core.origin);
  if (core.ctx.global_api)
    for (auto s : core.ctx.scripts) add_script(ucm, std::string(s), core.origin);
  {
    // page_scripts is shared under core.mu, so it is read while the lock is held.
    std::lock_guard lock(core.mu);
    for (const auto& s : core.page_scripts) add_script(ucm, s, core.origin);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, c.javascript_enabled);
  webkit_settings_set_enable_developer_extras(settings, c.devtools.value_or(false));
  // Without a GPU, compositing would run on the software OpenGL rasterizer: a
  // frame of a whole window costs about 100 ms there and each layer holds its
  // own textures, against a few milliseconds to paint the page straight away.
  static const bool gpu = has_render_node();
  if (!gpu) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (c.user_agent) webkit_settings_set_user_agent(settings, c.user_agent->c_str());
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            ucm, "settings", settings, "is-controlled-by-automation",
                                            core.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(ucm);  // the view holds it from here on
  w->view = WEBKIT_WEB_VIEW(view);
  // Transparency takes precedence over background_color. Channels go from 0–255 to 0–1, so 128
  // becomes about 0.502.
  if (c.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  } else if (c.background_color) {
    GdkRGBA bg{c.background_color->r / 255.0, c.background_color->g / 255.0, c.background_color->b / 255.0,
               c.background_color->a / 255.0};
    webkit_web_view_set_background_color(w->view, &bg);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), w.get());
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), w.get());
  limit_context_menu(w->view);
  gtk_container_add(GTK_CONTAINER(win), view);
  keep_focus_in_page(*w);

  // These handlers also take w.get(), which window_destroyed disconnects by data as the window
  // goes.
  g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), w.get());
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), w.get());
  g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), w.get());
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), w.get());
  g_signal_connect(win, "focus-out-event", G_CALLBACK(on_focus_out), w.get());
  g_signal_connect(win, "notify::scale-factor", G_CALLBACK(on_scale), w.get());

  // Centering overrides any x and y; an explicit position is applied only when both coordinates
  // are given.
  if (c.center)
    gtk_window_set_position(gw, parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  else if (c.x && c.y)
    gtk_window_move(gw, int(std::lround(*c.x)), int(std::lround(*c.y)));
  if (c.maximized) gtk_window_maximize(gw);
  if (c.fullscreen) gtk_window_fullscreen(gw);

  // A window left hidden is never realized, so request_close does nothing for it until it is
  // shown.
  webkit_web_view_load_uri(w->view, uri.c_str());
  gtk_widget_show(view);
  if (c.visible) gtk_widget_show(win);
  return w;
}

}  // namespace host::detail

namespace host {

using detail::WindowRef;

namespace {

const char* const kWindowNotFound = "window not found";

// Runs op on the UI thread against a live window.
template <typename T, typename F>
korvo::Result<T> on_window(const std::shared_ptr<WindowRef>& ref, F op) {
  auto core = ref ? ref->core.lock() : nullptr;
  if (!core || !ref->alive) return korvo::error(kWindowNotFound);
  std::optional<korvo::Result<T>> out;
  bool ran = core->call_on_main([&] {
    if (!ref->alive || !ref->window)
      out.emplace(korvo::error(kWindowNotFound));
    else
      out.emplace(op(*ref));
  });
  if (!ran || !out) return korvo::error("the event loop has ended");
  return std::move(*out);
}

// Runs op on the UI thread against a live window's record; answers nothing else.
template <typename F>
korvo::Result<void> ref_action(const std::shared_ptr<WindowRef>& ref, F op) {
  // Wraps a void action as a bool result so that on_window's single return path can be reused.
  auto r = on_window<bool>(ref, [&](WindowRef& w) {
    op(w);
    return true;
  });
  if (!r) return korvo::error(r.error());
  return {};
}

template <typename F>
korvo::Result<void> window_action(const std::shared_ptr<WindowRef>& ref, F op) {
  return ref_action(ref, [&](WindowRef& w) { op(GTK_WINDOW(w.window)); });
}

int scale_of(WindowRef& w) { return gtk_widget_get_scale_factor(w.window); }

// A realized window reports its frame extents, decorations included; before that, GTK's stored
// position and size are used.
GdkRectangle frame_of(WindowRef& w) {
  GdkRectangle r{};
  if (GdkWindow* gdk = gtk_widget_get_window(w.window)) {
    gdk_window_get_frame_extents(gdk, &r);
  } else {
    gtk_window_get_position(GTK_WINDOW(w.window), &r.x, &r.y);
    gtk_window_get_size(GTK_WINDOW(w.window), &r.width, &r.height);
  }
  return r;
}

}  // namespace

korvo::Result<void> Window::show() const {
  return window_action(ref_, [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}
korvo::Result<void> Window::hide() const {
  return window_action(ref_, [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}
// These GTK functions already take a GtkWindow*, so they are passed directly as the action.
korvo::Result<void> Window::minimize() const { return window_action(ref_, gtk_window_iconify); }
korvo::Result<void> Window::unminimize() const { return window_action(ref_, gtk_window_deiconify); }
korvo::Result<void> Window::maximize() const { return window_action(ref_, gtk_window_maximize); }
korvo::Result<void> Window::unmaximize() const { return window_action(ref_, gtk_window_unmaximize); }
korvo::Result<void> Window::set_focus() const { return window_action(ref_, gtk_window_present); }
// Centers in the work area of the window's monitor, falling back to the primary monitor, then
// monitor 0. For a work area at x 0 and 1920 wide, an 800-wide window moves to x 560.
korvo::Result<void> Window::center() const {
  return window_action(ref_, [](GtkWindow* w) {
    GdkRectangle area{};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkMonitor* m = gtk_widget_get_window(GTK_WIDGET(w))
                        ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(w)))
                        : gdk_display_get_primary_monitor(display);
    if (!m) m = gdk_display_get_monitor(display, 0);
    if (m) gdk_monitor_get_workarea(m, &area);
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
}
korvo::Result<void> Window::set_title(std::string title) const {
  return window_action(ref_, [&](GtkWindow* w) { gtk_window_set_title(w, title.c_str()); });
}
korvo::Result<std::string> Window::title() const {
  return on_window<std::string>(ref_, [](WindowRef& w) {
    const char* t = gtk_window_get_title(GTK_WINDOW(w.window));
    return std::string(t ? t : "");
  });
}
korvo::Result<void> Window::set_size(double width, double height) const {
  // The negated comparison also rejects NaN, since NaN > 0 is false.
  if (!(width > 0 && height > 0)) return korvo::error("window size must be positive");
  return window_action(ref_, [&](GtkWindow* w) { gtk_window_resize(w, int(std::lround(width)), int(std::lround(height))); });
}
korvo::Result<void> Window::set_position(double x, double y) const {
  return window_action(ref_, [&](GtkWindow* w) { gtk_window_move(w, int(std::lround(x)), int(std::lround(y))); });
}
korvo::Result<bool> Window::is_maximized() const {
  return on_window<bool>(ref_, [](WindowRef& w) { return gtk_window_is_maximized(GTK_WINDOW(w.window)) != FALSE; });
}
korvo::Result<bool> Window::is_visible() const {
  return on_window<bool>(ref_, [](WindowRef& w) { return gtk_widget_get_visible(w.window) != FALSE; });
}
korvo::Result<bool> Window::is_decorated() const {
  return on_window<bool>(ref_, [](WindowRef& w) { return gtk_window_get_decorated(GTK_WINDOW(w.window)) != FALSE; });
}
korvo::Result<bool> Window::is_resizable() const {
  return on_window<bool>(ref_, [](WindowRef& w) { return gtk_window_get_resizable(GTK_WINDOW(w.window)) != FALSE; });
}
korvo::Result<PhysicalPosition> Window::outer_position() const {
  return on_window<PhysicalPosition>(ref_, [](WindowRef& w) {
    auto r = frame_of(w);
    // Frame coordinates are in logical pixels; multiplying by the integer scale gives physical
    // ones.
    int s = scale_of(w);
    return PhysicalPosition{r.x * s, r.y * s};
  });
}
korvo::Result<PhysicalSize> Window::outer_size() const {
  return on_window<PhysicalSize>(ref_, [](WindowRef& w) {
    auto r = frame_of(w);
    int s = scale_of(w);
    return PhysicalSize{std::uint32_t(r.width * s), std::uint32_t(r.height * s)};
  });
}
korvo::Result<PhysicalSize> Window::inner_size() const {
  return on_window<PhysicalSize>(ref_, [](WindowRef& w) {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    int s = scale_of(w);
    return PhysicalSize{std::uint32_t(width * s), std::uint32_t(height * s)};
  });
}
korvo::Result<double> Window::scale_factor() const {
  return on_window<double>(ref_, [](WindowRef& w) { return double(scale_of(w)); });
}
// Goes through the same deferred delete event as a page-initiated close, so hooks can still
// prevent it.
korvo::Result<void> Window::close() const { return ref_action(ref_, detail::request_close); }
// Destroys at once, without any close-requested event or a chance for hooks to refuse.
korvo::Result<void> Window::destroy() const {
  return window_action(ref_, [](GtkWindow* w) { gtk_widget_destroy(GTK_WIDGET(w)); });
}

// Hooks are appended under hooks_mu; dispatch copies them under the same lock. With no ref_, the
// hook is dropped.
void Window::on_window_event(std::function<void(const Window&, const WindowEvent&)> fn) const {
  if (!ref_) return;
  std::lock_guard lock(ref_->hooks_mu);
  ref_->hooks.push_back(std::move(fn));
}

// Targets this handle's label through the core, and fails only once the core has been released.
korvo::Result<void> Window::emit(std::string_view event, const nlohmann::json& payload) const {
  auto core = ref_ ? ref_->core.lock() : nullptr;
  if (!core) return korvo::error(kWindowNotFound);
  return core->emit(event, payload, label_);
}

}  // namespace host
