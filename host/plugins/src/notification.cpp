// The notification plug-in: desktop notifications through libnotify. A
// desktop without a notification service gives a failure, never a crash.
#include <libnotify/notify.h>

#include <boost/asio/post.hpp>
#include <mutex>

#include "common.h"
#include "host/args.h"
#include "host/plugins/plugins.h"
#include "ops.h"

namespace host::plugins {

namespace {
// libnotify keeps process-wide state; one notification at a time.
std::mutex notify_mu;

// Copies the GLib-allocated escaped text into a std::string and releases it with g_free, so the
// caller owns only the std::string. The -1 length makes GLib read up to the terminating NUL. For
// example, "a<b & c" comes back as "a&lt;b &amp; c".
std::string markup_escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}
}  // namespace

// notify_mu is held from initialisation through the show call, so two callers never touch
// libnotify's process-wide state at once. notify_init runs only on the first call that finds the
// library uninitialised, so the application name of that first call is the one kept; an empty name
// falls back to "korvo".
korvo::Result<void> detail::show_notification(const std::string& app_name, const std::string& title, const std::string& body) {
  std::lock_guard lock(notify_mu);
  if (!notify_is_initted() && !notify_init(app_name.empty() ? "korvo" : app_name.c_str()))
    return korvo::error("the notification library could not be initialised");
  // Notification servers read the texts as markup: "<" and "&" are shown, never parsed.
  const std::string shown_title = markup_escaped(title);
  const std::string shown_body = markup_escaped(body);
  // An empty body is passed as null, so only the title is shown; the title is passed even when it
  // is empty.
  NotifyNotification* n =
      notify_notification_new(shown_title.c_str(), shown_body.empty() ? nullptr : shown_body.c_str(), nullptr);
  GError* err = nullptr;
  bool shown = notify_notification_show(n, &err);
  // The notification object is unreferenced on both the success and the failure path, before the
  // outcome is inspected.
  g_object_unref(n);
  if (shown) return {};
  // The message is copied out of the GError before the GError is freed. A failure that carries no
  // GError gets a fixed text.
  std::string why = err ? err->message : "the notification service did not answer";
  if (err) g_error_free(err);
  return korvo::error(why);
}

namespace {

// A bare string is the title itself, and such a call then has no body. An object needs a string
// "title". For example, "Done" gives "Done", while {"title": 3} or an array gives the error.
korvo::Result<std::string> title_of(const nlohmann::json& options) {
  if (options.is_string()) return options.get<std::string>();
  if (!options.is_object() || !options.contains("title") || !options.at("title").is_string())
    return korvo::error("expected {title, body}");
  return options.at("title").get<std::string>();
}

}  // namespace

korvo::Result<void> notify(const AppHandle& app, std::string_view title, std::string_view body) {
  // The product name from the app context becomes the libnotify application name, but it only
  // counts on the first initialisation.
  return detail::show_notification(app.context().product_name, std::string(title), std::string(body));
}

Plugin notification() {
  using namespace detail;
  return Plugin{"notification", [](App& app) -> korvo::Result<void> {
                  // The arguments are checked on the calling thread, so bad input is rejected
                  // before anything is posted. A "body" is optional, but if it is present it must
                  // be a string.
                  add_command(app, acl::command_key("notification", "notify"), [](Invocation inv) {
                    auto options = required_arg<const nlohmann::json*>(inv, "options", json_in_place);
                    if (!options) return inv.reject(options.error());
                    const nlohmann::json& o = **options;
                    auto title = title_of(o);
                    if (!title) return inv.reject(invalid_args(inv.command(), "options", title.error()));
                    std::string body;
                    if (o.is_object() && o.contains("body")) {
                      if (!o.at("body").is_string())
                        return inv.reject(invalid_args(inv.command(), "options", "`body` must be a text"));
                      body = o.at("body").get<std::string>();
                    }
                    // The notification service is asked synchronously: off the UI thread.
                    auto& runtime = inv.app().runtime();
                    // inv is moved into the posted task, which then resolves or rejects it exactly
                    // once. title and body are captured by value, so they outlive this handler.
                    boost::asio::post(runtime.executor(), [inv = std::move(inv), title = *title, body]() mutable {
                      auto r = notify(inv.app(), title, body);
                      if (!r) return inv.reject(notification_failed(r.error()));
                      inv.resolve(nullptr);
                    });
                  });
                  return {};
                }};
}

}  // namespace host::plugins
