/*
 * Checks has_render_node against temporary folders laid out like a DRI device directory. Only a
 * folder that holds a renderD entry counts; a missing folder, an empty one, or one with only card
 * and by-path entries does not.
 */
#include "painting.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

struct DriCase {
  const char* name;
  std::vector<const char*> entries;  // nullptr entries: no folder at all
  bool expected;
};

class RenderNodeTest : public testing::TestWithParam<DriCase> {};

TEST_P(RenderNodeTest, FindsRenderNodes) {
  // Each case gets its own folder named after it, cleared first so that leftovers from an earlier
  // run cannot change the result.
  const fs::path dri = fs::path(testing::TempDir()) / (std::string("dri-") + GetParam().name);
  fs::remove_all(dri);
  // A single nullptr entry means the folder is never created.
  if (!(GetParam().entries.size() == 1 && GetParam().entries[0] == nullptr)) {
    fs::create_directories(dri);
    // Entries are created as small regular files rather than device nodes.
    for (const char* e : GetParam().entries) std::ofstream(dri / e).put('\n');
  }
  EXPECT_EQ(host::detail::has_render_node(dri), GetParam().expected);
  fs::remove_all(dri);
}

// The name generator labels each instance with DriCase::name, for example
// Folders/RenderNodeTest.FindsRenderNodes/card_only.
INSTANTIATE_TEST_SUITE_P(Folders, RenderNodeTest,
                         testing::Values(DriCase{"missing", {nullptr}, false}, DriCase{"empty", {}, false},
                                         DriCase{"card_only", {"card0", "by-path"}, false},
                                         DriCase{"render_node", {"card0", "renderD128"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
