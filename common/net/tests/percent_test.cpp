#include "korvo/net/percent.h"

#include <gtest/gtest.h>

#include "korvo/net/http.h"
#include "korvo/url/url.h"

namespace korvo::net {
namespace {

TEST(PercentTest, EncodesAllButUnreservedAndDecodesBack) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b?c", "a%2Fb%3Fc"},
      {"x&y=1#z+ %", "x%26y%3D1%23z%2B%20%25"},
      {"\xC3\xA9\n", "%C3%A9%0A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_path_segment(c.in), c.out) << c.in;
    EXPECT_EQ(encode_query_value(c.in), c.out) << c.in;
    EXPECT_EQ(url::percent_decode(c.out), c.in) << c.out;
  }
  EXPECT_EQ(url::percent_decode("100%"), "100%");
  // A whole segment of dots would name this folder or the one above; dots inside a text stay.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {".", "%2E"}, {"..", "%2E%2E"}, {"...", "..."}, {"a..b", "a..b"}, {".a", ".a"}}) {
    EXPECT_EQ(encode_path_segment(in), out) << in;
    EXPECT_EQ(encode_query_value(in), in) << in;
  }
  EXPECT_EQ(url::percent_decode("%zz%4"), "%zz%4");
}

}  // namespace
}  // namespace korvo::net
