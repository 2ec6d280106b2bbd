/*
 * Checks the exact text the windows receive for "progress": emit_progress_event writes a
 * ProgressEvent as compact JSON with all seven keys in declaration order, emit_progress fills in
 * its fixed fields, and a refused emit is reported both on standard error and in the returned
 * error. Each check wraps a fresh RecordingUi in a UiHandle and inspects what it recorded.
 */
#include "ui_output.h"

#include <gtest/gtest.h>

#include "testing/recording_ui.h"

namespace stowline {
namespace {

// One table row: a label printed with any failing assertion, the record to emit, and its expected
// serialized text.
struct ProgressCase {
  std::string what;
  ProgressEvent event;
  std::string text;  // the payload as the windows receive it
};

// The second row shows that progress 150 above max_progress 100 is written as is. Quote, newline
// and the control byte 0x01 are escaped, while é passes through unescaped. The third row shows the
// largest uint32 value written in full, an absent max_progress as null, and an empty package_id as
// "" rather than null.
TEST(Progress, RecordIsWrittenWithEveryKeyInDeclarationOrder) {
  const std::vector<ProgressCase> cases = {
      {"nothing optional", {"sdk_reset", std::nullopt, 0, 100, "percent", "", std::nullopt},
       R"({"operation":"sdk_reset","process_id":null,"progress":0,"max_progress":100,)"
       R"("value_format":"percent","message":"","package_id":null})"},
      {"every field, past the maximum, escapes",
       {"install_package", "p-1", 150, 100, "percent", "a \"q\"\n\x01 é", "pkg"},
       R"({"operation":"install_package","process_id":"p-1","progress":150,"max_progress":100,)"
       R"("value_format":"percent","message":"a \"q\"\n\u0001 é","package_id":"pkg"})"},
      {"no maximum", {"x", std::nullopt, 4294967295u, std::nullopt, "percent", "m", ""},
       R"({"operation":"x","process_id":null,"progress":4294967295,"max_progress":null,)"
       R"("value_format":"percent","message":"m","package_id":""})"},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so events()[0] is always this case's event.
    auto ui = std::make_shared<RecordingUi>();
    ASSERT_TRUE(emit_progress_event(UiHandle(ui), c.event).ok()) << c.what;
    ASSERT_EQ(ui->events().size(), 1u) << c.what;
    EXPECT_EQ(ui->events()[0].name, "progress") << c.what;
    EXPECT_EQ(ui->events()[0].text, c.text) << c.what;
  }
}

TEST(Progress, EmitProgressFillsTheFixedFields) {
  auto ui = std::make_shared<RecordingUi>();
  ASSERT_TRUE(emit_progress(UiHandle(ui), "apply_repository", 30, "Resetting").ok());
  ASSERT_TRUE(emit_progress(UiHandle(ui), "apply_repository", 40, "Loading", "tv").ok());
  ASSERT_EQ(ui->events().size(), 2u);
  EXPECT_EQ(ui->events()[0].text,
            R"({"operation":"apply_repository","process_id":null,"progress":30,"max_progress":100,)"
            R"("value_format":"percent","message":"Resetting","package_id":null})");
  // The recorder also exposes the payload as parsed JSON, so a single key can be checked without
  // comparing the whole text.
  EXPECT_EQ(ui->events()[1].payload["package_id"], "tv");
}

TEST(Progress, RefusedEmitIsReportedOnStandardErrorAndToTheCommand) {
  auto ui = std::make_shared<RecordingUi>();
  // From here on the recorder refuses every emit named "progress"; "refused by the test" in the
  // expected texts is its refusal message.
  ui->refuse("progress");
  testing::internal::CaptureStderr();
  auto r = emit_progress(UiHandle(ui), "sdk_reset", 0, "Starting");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to emit progress event: refused by the test");
  EXPECT_EQ(err, "Failed to emit progress event: refused by the test\n");
  // A refused event is not recorded.
  EXPECT_TRUE(ui->events().empty());
}

}  // namespace
}  // namespace stowline
