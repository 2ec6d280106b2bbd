#include "model/url_trace.h"

#include <gtest/gtest.h>

namespace stowline {
namespace {

TEST(HideUrlPassword, OnlyThePasswordIsHidden) {
  struct Case {
    const char* url;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"https://user:secret@host/sdk/", "https://user:***@host/sdk/"},
           {"https://user:p@ss@host:8080/a?b#c", "https://user:***@host:8080/a?b#c"},
           {"https://:secret@host/", "https://:***@host/"},
           {"https://user@host/", "https://user@host/"},
           {"https://user:@host/", "https://user:@host/"},
           {"https://host:8080/a@b", "https://host:8080/a@b"},
           {"https://host/path?x=a:b@c", "https://host/path?x=a:b@c"},
           {"C:\\repo\\tv.zip", "C:\\repo\\tv.zip"},
           {"", ""},
       }) {
    EXPECT_EQ(hide_url_password(c.url), c.shown) << c.url;
  }
}

}  // namespace
}  // namespace stowline
