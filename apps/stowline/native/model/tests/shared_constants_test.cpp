#include "model/shared_constants.h"

#include <gtest/gtest.h>

#include "model/repository_defaults.h"

namespace stowline {
namespace {

// The front end's tests pin the same values (ui/src/lib/settings.test.ts).
TEST(SharedConstants, HoldTheValuesBothSidesUse) {
  EXPECT_EQ(builtin_platform_repository_url(), "https://packages.korvo.example/sdk/korvostudio/official/");
  EXPECT_EQ(builtin_tv_repository_url(), "https://packages.korvo.example/sdk/extensions/tv_extensions/");
  EXPECT_EQ(builtin_iot_repository_url(), "https://packages.korvo.example/sdk/extensions/Korvo_IoT_Headed/");
  EXPECT_EQ(shared_constants().public_package_server_host, "packages.korvo.example");
  EXPECT_EQ(shared_constants().service_fallback_port, 12346);
  const RepositoryPatterns& p = shared_constants().repository_patterns;
  ASSERT_EQ(p.korvo.size(), 5u);
  ASSERT_EQ(p.tv.size(), 8u);
  EXPECT_EQ(p.tv[3].text, "packages.korvo.example/sdk/extensions/tv_extensions");
  EXPECT_EQ(p.tv[7].kind, "LOCAL");
}

}  // namespace
}  // namespace stowline
