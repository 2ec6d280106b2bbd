/*
 * Checks parse_duid_list against a table of inputs, each naming either the DUIDs expected in order
 * or the exact error text expected. The accepted cases show that commas, spaces, tabs and line
 * breaks all separate DUIDs, that empty fields and a leading byte order mark are dropped, and that
 * repeats are kept. The number after kDuidFileNotText is the line the bad byte is on, with empty
 * lines counted: "AAA\n\nB\xC3,CCC" gives 3.
 */
#include "model/duid_list.h"

#include <gtest/gtest.h>

namespace sigilbox {
namespace {

struct DuidListCase {
  std::string name;
  std::string text;
  std::vector<std::string> duids;  // expected when `error` is empty
  std::string error;
};

// Gives "D0" up to "D(n-1)", so n = kMaxDuidListEntries gives exactly the entry limit.
std::vector<std::string> numbered_duids(std::size_t n) {
  std::vector<std::string> duids;
  for (std::size_t i = 0; i < n; ++i) duids.push_back("D" + std::to_string(i));
  return duids;
}

// Puts a line break after every DUID, so the text ends with one, which the CRLF case shows is
// accepted.
std::string duid_lines(const std::vector<std::string>& duids) {
  std::string text;
  for (const auto& d : duids) text += d + "\n";
  return text;
}

TEST(DuidListFile, ParsesSeparatorsAndRefusesWhatIsNoList) {
  // The size cases are built from the limits, so they follow kMaxDuidListEntries and
  // kMaxDuidListFileBytes; "too big" is one byte over, all one letter with no separator.
  const std::vector<DuidListCase> cases = {
      {"one a line", "AAA\nBBB\nCCC", {"AAA", "BBB", "CCC"}, ""},
      {"CRLF and a last line break", "AAA\r\nBBB\r\n", {"AAA", "BBB"}, ""},
      {"commas and blanks", "AAA, BBB,CCC\tDDD  EEE", {"AAA", "BBB", "CCC", "DDD", "EEE"}, ""},
      {"blank lines and empty fields", "\n\n  AAA ,,\r\n\r\n, BBB\n\n", {"AAA", "BBB"}, ""},
      {"byte order mark", "\xEF\xBB\xBF" "AAA\nBBB", {"AAA", "BBB"}, ""},
      {"repeats kept in order", "BBB\nAAA\nBBB", {"BBB", "AAA", "BBB"}, ""},
      {"empty", "", {}, std::string(kDuidFileEmpty)},
      {"only separators", " \r\n,\t\n", {}, std::string(kDuidFileEmpty)},
      {"binary", "AAA\nBB\x01" "B\n", {}, std::string(kDuidFileNotText) + "2"},
      {"NUL", std::string("AAA\0", 4), {}, std::string(kDuidFileNotText) + "1"},
      // Bytes that are not UTF-8 are not text either; letters beyond ASCII are.
      {"letters beyond ASCII", "CAF\xC3\xA9\nD\xE2\x82\xAC" "D\n\xF0\x9F\x98\x80",
       {"CAF\xC3\xA9", "D\xE2\x82\xAC" "D", "\xF0\x9F\x98\x80"}, ""},
      {"lone byte at the end", "CAF\xE9", {}, std::string(kDuidFileNotText) + "1"},
      {"lone byte inside a DUID", "AAA\r\nBB\xE9" "B\nCCC", {}, std::string(kDuidFileNotText) + "2"},
      {"sequence cut by a separator", "AAA\n\nB\xC3,CCC", {}, std::string(kDuidFileNotText) + "3"},
      {"stray continuation byte", "AAA \x80" "BB", {}, std::string(kDuidFileNotText) + "1"},
      {"overlong form", "A\xC0\xAF", {}, std::string(kDuidFileNotText) + "1"},
      {"surrogate", "A\xED\xA0\x80", {}, std::string(kDuidFileNotText) + "1"},
      {"past U+10FFFF", "AAA\nA\xF4\x90\x80\x80", {}, std::string(kDuidFileNotText) + "2"},
      {"Latin-1 file", "DUID-\xC9T\xC9\n", {}, std::string(kDuidFileNotText) + "1"},
      {"as many as allowed", duid_lines(numbered_duids(kMaxDuidListEntries)), numbered_duids(kMaxDuidListEntries), ""},
      {"one too many", duid_lines(numbered_duids(kMaxDuidListEntries + 1)), {}, std::string(kDuidFileTooMany)},
      {"too big", std::string(kMaxDuidListFileBytes + 1, 'A'), {}, std::string(kDuidFileTooBig)},
  };
  for (const auto& c : cases) {
    const auto got = parse_duid_list(c.text);
    // ASSERT returns from the whole test, so a case with the wrong kind of outcome also skips
    // every case after it, and the value or error is never read from the wrong variant.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
    } else {
      // gtest evaluates the streamed message only on failure, so got.error() is read only when got
      // holds an error.
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
      EXPECT_EQ(*got, c.duids) << c.name;
    }
  }
}

}  // namespace
}  // namespace sigilbox
