#include "model/repository_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/repository_defaults.h"

namespace stowline {
namespace {

struct ValidationCase {
  std::string url;
  bool tv;
  std::string refusal;  // empty: accepted
};

// Lets gtest name a failing parameter by its kind and URL.
std::ostream& operator<<(std::ostream& os, const ValidationCase& c) {
  return os << (c.tv ? "tv " : "platform ") << '"' << c.url << '"';
}

class ValidateRepositoryUrl : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateRepositoryUrl, AcceptsOrRefusesWithItsText) {
  const auto& c = GetParam();
  auto r = validate_repository_url(c.url, c.tv);
  if (c.refusal.empty()) {
    EXPECT_TRUE(r.ok()) << r.error();
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.refusal);
  }
}

// The refusal constants are held as std::string so the parse-failure cases can append the parser's
// message with +.
const std::string kNoMatch(kUrlMatchesNoPattern);
const std::string kNotHttp(kUrlSchemeNotHttp);
const std::string kInvalid(kInvalidUrlFormat);

INSTANTIATE_TEST_SUITE_P(
    Table, ValidateRepositoryUrl,
    ::testing::ValuesIn(std::vector<ValidationCase>{
        // Local TV sources.
        {"C:\\repo\\tv.zip", true, ""},
        {"D:/x", true, ""},
        {"/opt/sdk/tv", true, ""},
        {"file://server/share/tv", true, ""},
        {"x.zip", true, ""},
        {"é:/x", true, ""},  // any first character, counted as one character
        {"1:\\y", true, ""},
        {"C:\\", true, kNotHttp},  // three bytes: no drive path; the drive letter is a scheme
        {"C:/", true, kNotHttp},
        {"https://host/tv.ZIP", true, kNoMatch},
        {"FILE://server/share", true, kNotHttp},
        // Patterns match anywhere, whatever the scheme.
        {"https://host/zipper/", true, ""},
        {"ftp://host/korvo_sdk", true, ""},
        {"https://h/btv_ext_public/", true, ""},
        {"https://packages.korvo.example/sdk/extensions/tv_extensions/", true, ""},
        {"https://other.example/sdk/extensions/tv_extensions/", true, kNoMatch},
        {"https://h/nelv-packages/korvo_sdk", false, ""},
        {"host/packages/korvo_sdk", false, ""},
        {"file:///C:/sdk/packages/korvo_sdk", false, ""},
        {"https://h/sdk/korvostudio/official", false, ""},
        // Platform URLs get no local-source rules.
        {"C:\\repo\\tv.zip", false, kNotHttp},
        {"/opt/repo", false, kInvalid + "relative URL without a base"},
        {"https://h/korvo_sdk", false, kNoMatch},
        {"https://h/x.zip", false, kNoMatch},
        // Refusal texts by what the parser makes of the URL.
        {"https://host/", false, kNoMatch},
        {"https://", false, kInvalid + "empty host"},
        {"HTTP://HOST/SDK/KORVOSTUDIO/OFFICIAL", false, kNoMatch},
        {"file:///C:/sdk/", false, kNotHttp},
        {"", false, kInvalid + "relative URL without a base"},
        {"", true, kInvalid + "relative URL without a base"},
        {" https://host/ ", false, kNoMatch},
        {"http://host:99999/", false, kInvalid + "invalid port number"},
        {"http://a b/", false, kInvalid + "invalid domain character"},
        {"http://1.2.3.256/", true, kInvalid + "invalid IPv4 address"},
        {"http://[::1/", false, kInvalid + "invalid IPv6 address"},
        {"http://xn--/", false, kInvalid + "invalid international domain name"},
    }));

// Each built-in URL must pass its own validation; the IoT one is checked under the TV rules.
TEST(ValidateRepositoryUrl, BuiltInUrlsPass) {
  EXPECT_TRUE(validate_repository_url(builtin_platform_repository_url(), false).ok());
  EXPECT_TRUE(validate_repository_url(builtin_tv_repository_url(), true).ok());
  EXPECT_TRUE(validate_repository_url(builtin_iot_repository_url(), true).ok());
}

TEST(UrlMatchesAny, IsAPlainCaseSensitiveSubstringTest) {
  const std::vector<std::string_view> patterns = {"abc", "x/y"};
  struct Case {
    std::string_view url;
    bool matches;
  };
  for (auto [url, matches] : std::vector<Case>{
           {"abc", true}, {"zzx/yzz", true}, {"ABC", false}, {"ab", false}, {"", false}}) {
    EXPECT_EQ(url_matches_any(url, patterns), matches) << url;
  }
  // An empty pattern list matches nothing, while a single empty pattern matches every URL,
  // including the empty one.
  EXPECT_FALSE(url_matches_any("anything", {}));
  const std::vector<std::string_view> empty_pattern = {""};
  EXPECT_TRUE(url_matches_any("", empty_pattern));
}

TEST(DefaultIotRepositoryUrl, IsTheBuiltInHttpsUrl) {
  EXPECT_EQ(default_iot_repository_url(),
            "https://packages.korvo.example/sdk/extensions/Korvo_IoT_Headed/");
}

}  // namespace
}  // namespace stowline
