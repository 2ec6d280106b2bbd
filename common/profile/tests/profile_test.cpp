/*
 * Tests both home lookups with HOME set, empty, unset and not UTF-8; HomeGuard puts the variable
 * back after each case.
 */
#include "korvo/profile/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets HOME (or unsets it) for one test and restores it afterwards.
class HomeGuard {
 public:
  // Saves any earlier HOME before changing it; a null value unsets the variable.
  explicit HomeGuard(const char* value) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    if (value)
      setenv("HOME", value, 1);
    else
      unsetenv("HOME");
  }
  ~HomeGuard() {
    if (old_)
      setenv("HOME", old_->c_str(), 1);
    else
      unsetenv("HOME");
  }

 private:
  // Empty when HOME was unset at construction, so the destructor unsets it again.
  std::optional<std::string> old_;
};

TEST(Profile, HomeFromEnvironment) {
  struct Case {
    const char* home;
    std::optional<std::string> expected;
  };
  // An empty HOME is returned as an empty string, not as none.
  const Case cases[] = {
      {"/home/someone", "/home/someone"},
      {"", ""},
      {nullptr, std::nullopt},
      {"/home/\xff\xfe", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) {
    HomeGuard guard(c.home);
    EXPECT_EQ(korvo::profile::home_from_env(), c.expected) << (c.home ? c.home : "(unset)");
  }
}

TEST(Profile, PasswordDatabaseIgnoresTheEnvironment) {
  HomeGuard guard("/nonexistent/from-env");
  auto home = korvo::profile::home_from_passwd();
  if (home) {
    EXPECT_NE(*home, "/nonexistent/from-env");
  }
  // The passwd answer must be the same with HOME unset as with HOME set to a made-up path.
  HomeGuard unset(nullptr);
  EXPECT_EQ(korvo::profile::home_from_passwd(), home);
}

}  // namespace
