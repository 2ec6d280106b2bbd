/*
 * Tests installed_versions_from_status, which reads the "result" array of an SDK status into a map
 * from "<PlatformVersion>-<group>" to an installed flag, adding trace lines as it goes. Only an
 * exact "TV" group is kept as TV, while "Korvo" in any case and "IOT-Headed + Mobile" map to
 * Korvo. Each member is looked up under its capitalised name first. If that key is present, even
 * as null, the lower-case spelling is not used. Installed counts only as boolean true or a
 * case-insensitive "true" string.
 */
#include "model/sdk_versions.h"

#include <gtest/gtest.h>

namespace stowline {
namespace {

using nlohmann::json;

TEST(InstalledVersions, ItemRules) {
  struct Case {
    const char* item;
    std::map<std::string, bool> expected;
  };
  // A missing or null PlatformVersion leaves an empty version before the dash. Items that are not
  // objects give nothing.
  const std::vector<Case> cases = {
      {R"({"devGroup":"TV","platformVersion":"6.0","installed":"TRUE"})", {{"6.0-TV", true}}},
      {R"({"DevGroup":"KORVO","PlatformVersion":"8.0","Installed":true})", {{"8.0-Korvo", true}}},
      {R"({"DevGroup":"IOT-Headed + Mobile","PlatformVersion":"7.0","Installed":"True"})",
       {{"7.0-Korvo", true}}},
      {R"({"DevGroup":"tv","PlatformVersion":"1","Installed":true})", {}},
      {R"({"DevGroup":"Tv","PlatformVersion":"1","Installed":true})", {}},
      {R"({"DevGroup":"Korvo","PlatformVersion":"5.0","Installed":false})", {{"5.0-Korvo", false}}},
      {R"({"DevGroup":null,"devGroup":"TV","PlatformVersion":"1","Installed":true})", {}},
      {R"({"DevGroup":"TV","Installed":true})", {{"-TV", true}}},
      {R"({"DevGroup":"korvo","PlatformVersion":null,"platformVersion":"9","Installed":true})",
       {{"-Korvo", true}}},
      {R"({"DevGroup":"korvo","PlatformVersion":"1","Installed":1})", {{"1-Korvo", false}}},
      {R"({"DevGroup":"korvo","PlatformVersion":"1","Installed":"yes"})", {{"1-Korvo", false}}},
      {R"({"DevGroup":"korvo","PlatformVersion":"1","Installed":null,"installed":true})",
       {{"1-Korvo", false}}},
      {R"("TV")", {}},
      {"5", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> trace;
    json status = {{"result", json::array({json::parse(c.item)})}};
    EXPECT_EQ(installed_versions_from_status(status, trace), c.expected) << c.item;
  }
}

TEST(InstalledVersions, LaterItemWinsAndTraceLines) {
  std::vector<std::string> trace;
  auto versions = installed_versions_from_status(json::parse(R"({"result":[
      {"DevGroup":"TV","PlatformVersion":"6.0","Installed":true},
      {"DevGroup":"Other","PlatformVersion":"6.0","Installed":true},
      {"devGroup":"TV","platformVersion":"6.0","installed":false}]})"),
                                                 trace);
  // A later item with the same key replaces the earlier value, and an item skipped for its group
  // changes nothing. Each item's values are traced before its decision.
  EXPECT_EQ(versions, (std::map<std::string, bool>{{"6.0-TV", false}}));
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "Processing 3 items from result",
                       "Item 0: DevGroup='TV', PlatformVersion='6.0', Installed=true",
                       "\u2713 Added: 6.0-TV = true",
                       "Item 1: DevGroup='Other', PlatformVersion='6.0', Installed=true",
                       "\u2717 Skipped non-Advanced SDK DevGroup: Other",
                       "Item 2: DevGroup='TV', PlatformVersion='6.0', Installed=false",
                       "\u2713 Added: 6.0-TV = false"}));
  // The map renders as a JSON-like object with a space after the colon.
  EXPECT_EQ(render_installed_versions(versions), R"({"6.0-TV": false})");
}

TEST(InstalledVersions, NoResultArray) {
  for (const char* status : {"{}", R"({"result":{}})", "[]", "null"}) {
    std::vector<std::string> trace;
    // When result is missing or not an array, including a status that is not an object, the map is
    // empty and the trace holds only this line.
    EXPECT_TRUE(installed_versions_from_status(json::parse(status), trace).empty()) << status;
    EXPECT_EQ(trace, std::vector<std::string>{"No result array found in SDK status"}) << status;
  }
}

}  // namespace
}  // namespace stowline
