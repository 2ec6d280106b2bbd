// A desktop without a notification service: a reported failure, not a crash.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common.h"
#include "ops.h"

namespace host::plugins::detail {
namespace {

TEST(PluginsNotification, WithoutAServiceFailsWithACause) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plugins-test-bus", 1);
  for (int i = 0; i < 2; ++i) {  // and again, once the library is initialised
    const auto r = show_notification("plugins-test", "Korvo Stowline", "done");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_TRUE(notification_failed(r.error()).starts_with("Failed to send notification: "));
  }
}

}  // namespace
}  // namespace host::plugins::detail
