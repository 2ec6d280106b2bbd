/*
 * Tests how append_package_rows turns a parsed service reply into PackageRow entries. The reply
 * must be an object whose "result" is an array, and an entry is skipped unless it is an object
 * with string DevGroup, Package and Version members. Rows are appended to the caller's vector, so
 * repeated calls add up in call order. The package type passed in is copied onto every row from
 * that call.
 */
#include "model/installed_packages.h"

#include <gtest/gtest.h>

namespace stowline {
namespace {

using nlohmann::json;

TEST(PackageRows, EntryBecomesFullRow) {
  std::vector<PackageRow> rows;
  append_package_rows(json::parse(R"({"result":[{"DevGroup":"TV","Package":"tv-core",
      "Version":"9.0","PlatformVersions":["9.0","8.0"],"Extra":1}]})"),
                      "SDK", rows);
  ASSERT_EQ(rows.size(), 1u);
  // The Package value fills both the second and third fields, and the description is built as
  // "Package <name> version <version>". The status is "Installed", and DevGroup appears again
  // after the package type. The unknown "Extra" member changes nothing.
  PackageRow expected{"TV", "tv-core", "tv-core", "9.0", "Package tv-core version 9.0",
                      "9.0, 8.0", "Installed", "SDK", "TV", false, std::nullopt,
                      std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(rows[0], expected);
}

TEST(PackageRows, PlatformVersionForms) {
  struct Case {
    const char* platform_versions;  // nullptr: member absent
    const char* expected;
  };
  // PlatformVersions gives "N/A" when it is absent or not an array. Otherwise only its string
  // elements are joined with ", ", so an array holding no strings gives an empty text rather than
  // "N/A".
  for (const Case& c : std::vector<Case>{{nullptr, "N/A"},
                                         {R"("9.0")", "N/A"},
                                         {"null", "N/A"},
                                         {"[]", ""},
                                         {"[2, null]", ""},
                                         {R"(["a", 2, "b"])", "a, b"}}) {
    json entry = {{"DevGroup", "G"}, {"Package", "p"}, {"Version", "1"}};
    if (c.platform_versions) entry["PlatformVersions"] = json::parse(c.platform_versions);
    std::vector<PackageRow> rows;
    append_package_rows(json{{"result", json::array({entry})}}, "Tool", rows);
    ASSERT_EQ(rows.size(), 1u) << (c.platform_versions ? c.platform_versions : "absent");
    EXPECT_EQ(rows[0].platform_version, c.expected)
        << (c.platform_versions ? c.platform_versions : "absent");
    EXPECT_EQ(rows[0].package_type, "Tool");
  }
}

TEST(PackageRows, UnusableRepliesAndEntriesGiveNoRows) {
  // Each reply breaks a different rule: an array at the top, no result, a result that is an
  // object, or a bare string. The last reply's entries have a numeric Version, a missing DevGroup,
  // a null DevGroup, or are not objects at all.
  for (const char* reply : {R"([{"DevGroup":"G","Package":"p","Version":"1"}])", R"({})",
                            R"({"result":{"DevGroup":"G"}})", R"("text")",
                            R"({"result":[{"DevGroup":"G","Package":"p","Version":1},
                                          {"Package":"p","Version":"1"},
                                          {"DevGroup":null,"Package":"p","Version":"1"},
                                          "entry", 5]})"}) {
    std::vector<PackageRow> rows;
    append_package_rows(json::parse(reply), "SDK", rows);
    EXPECT_TRUE(rows.empty()) << reply;
  }
}

TEST(PackageRows, KeepsOrderAndRepeats) {
  std::vector<PackageRow> rows;
  json reply = json::parse(R"({"result":[{"DevGroup":"G","Package":"b","Version":"1"},
      {"DevGroup":"G","Package":"x","Version":2},
      {"DevGroup":"G","Package":"a","Version":"1"},
      {"DevGroup":"G","Package":"b","Version":"1"}]})");
  // The numeric Version drops only entry "x", the other entries keep their order, and the repeated
  // "b" is not merged. The second call appends after the first instead of replacing its rows.
  append_package_rows(reply, "SDK", rows);
  append_package_rows(reply, "Tool", rows);
  std::vector<std::string> seen;
  for (const auto& row : rows) seen.push_back(row.id + "/" + row.package_type);
  EXPECT_EQ(seen, (std::vector<std::string>{"b/SDK", "a/SDK", "b/SDK", "b/Tool", "a/Tool",
                                            "b/Tool"}));
}

}  // namespace
}  // namespace stowline
