// Desktop notifications: a desktop without a notification service gives a
// reported failure, not a crash; a server gets texts it shows as written.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "common.h"
#include "ops.h"

namespace host::plugins::detail {
namespace {

// Points the session bus at a socket path that cannot exist, so show_notification has no service
// to reach. Each pass must return a failed result whose error is non-empty, and
// notification_failed must wrap that error behind its fixed prefix.
TEST(PluginsNotification, WithoutAServiceFailsWithACause) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plugins-test-bus", 1);
  for (int i = 0; i < 2; ++i) {  // and again, once the library is initialised
    const auto r = show_notification("plugins-test", "Korvo Stowline", "done");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_TRUE(notification_failed(r.error()).starts_with("Failed to send notification: "));
  }
}

// A notification server on a private session bus that records what it is asked to show.
class RecordingServer {
 public:
  // Blocks until serve() has registered the object and requested the name, so a notification sent
  // right after construction reaches this server and does not find the name unowned.
  RecordingServer() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return ready_; });
  }
  // loop_ is set before ready_, so it is non-null once the constructor has returned. Quitting from
  // the test thread ends g_main_loop_run on thread_, and join waits for serve() to unregister and
  // release what it created.
  ~RecordingServer() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  // Returns a copy taken under mu_, since on_call appends from the server thread.
  std::vector<std::pair<std::string, std::string>> shown() {
    std::lock_guard lock(mu_);
    return shown_;
  }

 private:
  // Declares the three methods the server answers. on_call reads children 3 and 4 of Notify's
  // parameters, the fourth and fifth in-arguments here (both of type s), as summary and body.
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
      "<arg type='u' direction='out'/></method>"
      "</interface></node>";

  // Any method other than the two queries goes to the Notify branch, the only other method the XML
  // declares. The capability list includes body-markup, so the client sees a server that
  // interprets markup in what it shows.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* params, GDBusMethodInvocation* call, gpointer data) {
    auto* self = static_cast<RecordingServer*>(data);
    const std::string m = method;
    if (m == "GetCapabilities") {
      const gchar* caps[] = {"body", "body-markup", nullptr};
      g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else if (m == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "recorder", "test", "1", "1.2"));
    } else {
      // "&s" borrows the strings from params. emplace_back copies them into std::string before the
      // invocation is answered.
      const gchar *summary = nullptr, *body = nullptr;
      g_variant_get_child(params, 3, "&s", &summary);
      g_variant_get_child(params, 4, "&s", &body);
      {
        std::lock_guard lock(self->mu_);
        self->shown_.emplace_back(summary, body);
      }
      // Every Notify call is answered with id 1; the client needs only a reply of type (u).
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 1u));
    }
  }

  // The private context is pushed as thread default before registration, so GDBus dispatches
  // on_call on this thread's loop. After the loop quits, the teardown releases everything in
  // reverse order.
  void serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                                     &vtable, this, nullptr, nullptr);
    // Only whether a reply came back matters; it is freed and not inspected.
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    {
      // ready_ is set under mu_ and then notified, which pairs with the predicate wait in the
      // constructor.
      std::lock_guard lock(mu_);
      ready_ = true;
    }
    cv_.notify_all();
    g_main_loop_run(loop_);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(info);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = false;
  // One (summary, body) pair per Notify call, in arrival order.
  std::vector<std::pair<std::string, std::string>> shown_;
};

// GTestDBus starts a private session bus, so both the recording server and show_notification
// connect there. Each case pairs an input title and body with the text the server must receive:
// every <, >, &, " and ' becomes its entity, so link and image tags arrive as literal text.
TEST(PluginsNotification, TextsAreEscapedForTheServersMarkup) {
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus);
  {
    RecordingServer server;
    struct Case {
      std::string title, body, shown_title, shown_body;
    };
    const Case cases[] = {
        {"Korvo Stowline", "done", "Korvo Stowline", "done"},
        {"<b>SDK</b> & tools", "1 < 2 > 0 & \"q\" 'a'", "&lt;b&gt;SDK&lt;/b&gt; &amp; tools",
         "1 &lt; 2 &gt; 0 &amp; &quot;q&quot; &apos;a&apos;"},
        {"<a href='https://x.example'>link</a>", "<img src='file:///etc/passwd'/>",
         "&lt;a href=&apos;https://x.example&apos;&gt;link&lt;/a&gt;", "&lt;img src=&apos;file:///etc/passwd&apos;/&gt;"},
    };
    // The comparison by index below relies on the server recording the calls in the order they
    // were sent.
    for (const auto& c : cases) {
      auto r = show_notification("plugins-test", c.title, c.body);
      ASSERT_TRUE(r.ok()) << r.error();
    }
    auto shown = server.shown();
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].first, cases[i].shown_title);
      EXPECT_EQ(shown[i].second, cases[i].shown_body);
    }
  }
  // libnotify keeps its bus connection for good: stop the bus without waiting
  // for that connection to close (which releasing `bus` would do).
  g_test_dbus_stop(bus);
}

}  // namespace
}  // namespace host::plugins::detail
