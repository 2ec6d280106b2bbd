/*
 * Tests the read-only SDK status, version list and SDK path commands against the simulated
 * service. Status and available versions are passed on as JSON without checking the status code.
 * The platform-version command percent-encodes its profile and requires an array of strings. The
 * combined command fetches two profile lists and the install status concurrently and keeps only
 * recognised device groups in installed_versions. It answers with the first error and closes the
 * requests still pending. The path command falls back to a default location when the reply holds
 * no string.
 */
#include <chrono>

#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run;
using testing::run_traced;
using testing::show;

class VersionsTest : public testing::ServiceTest {};

TEST_F(VersionsTest, StatusIsPassedOnWhateverTheStatusCode) {
  // The reply is passed on whether the status is 200 or 500, with its keys re-serialised in sorted
  // order.
  for (int status : {200, 500}) {
    answer("GET", "/sdk-install-status", status, R"({"z":1,"result":[{"DevGroup":"TV"}],"a":null})");
    auto [result, lines] = run_traced(get_sdk_status());
    EXPECT_EQ(show(result), R"({"a":null,"result":[{"DevGroup":"TV"}],"z":1})") << status;
    EXPECT_TRUE(lines.empty());
  }
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/sdk-install-status",
                                                 "GET /api/v1/sdk-install-status"}));
}

TEST_F(VersionsTest, AvailableSdkVersionsTraceTheReply) {
  answer("GET", "/sdk-install-status", 200, R"({"result":[1.5,true]})");
  auto [result, lines] = run_traced(get_available_sdk_versions());
  EXPECT_EQ(show(result), R"({"result":[1.5,true]})");
  // The response line renders the value in a typed debug form: Object, Array, Number(1.5),
  // Bool(true).
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[get_available_sdk_versions] Starting...",
                       "[get_available_sdk_versions] Response: Object {\"result\": Array [Number(1.5), Bool(true)]}"}));
}

TEST_F(VersionsTest, StatusFailures) {
  struct Case {
    const char* name;
    // A factory rather than a task, so each run below gets a new command task.
    std::function<CommandTask()> command;
    const char* fetch;
    const char* parse;
  };
  const std::vector<Case> cases = {
      {"get_sdk_status", get_sdk_status, "Failed to fetch SDK status: ",
       "Failed to parse SDK status: "},
      {"get_available_sdk_versions", get_available_sdk_versions,
       "Failed to fetch available SDK versions: ", "Failed to parse available SDK versions: "},
  };
  for (const Case& c : cases) {
    // The fifth argument sets a text/html content type; the HTML body fails JSON decoding, since
    // the 404 status is not checked first.
    answer("GET", "/sdk-install-status", 404, "<html>not found</html>", "text/html");
    auto [parse, parse_lines] = run_traced(c.command());
    EXPECT_TRUE(show(parse).starts_with(std::string("error: ") + c.parse +
                                        "error decoding response body"))
        << c.name << ": " << show(parse);
    // A hang-up gives a send error that names the full request URL.
    script("GET", "/sdk-install-status", sim::Script::hang_up());
    auto fetch = run(c.command());
    EXPECT_TRUE(show(fetch).starts_with(std::string("error: ") + c.fetch +
                                        "error sending request for url (" +
                                        api("/sdk-install-status") + ")"))
        << c.name << ": " << show(fetch);
    // Nothing but the opening line is written on failure.
    EXPECT_LE(parse_lines.size(), 1u) << c.name;
  }
}

TEST_F(VersionsTest, PlatformVersionsForAProfile) {
  answer("GET", "/available-platform-versions", 200, R"(["9.0", "8.0"])");
  // The profile is percent-encoded in the query: space %20, & %26, # %23; query() decodes it back
  // to the original.
  auto [result, lines] = run_traced(get_available_platform_versions("tv & more#1"));
  EXPECT_EQ(show(result), R"(["9.0","8.0"])");
  ASSERT_EQ(sim().requests().size(), 1u);
  EXPECT_EQ(sim().requests()[0].target, "/api/v1/available-platform-versions?profile=tv%20%26%20more%231");
  EXPECT_EQ(sim().requests()[0].query("profile"), "tv & more#1");
  std::string url = api("/available-platform-versions?profile=tv%20%26%20more%231");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[get_available_platform_versions] Starting for profile: tv & more#1",
                       "[get_available_platform_versions] API base URL: " + sim().base_url(),
                       "[get_available_platform_versions] Requesting: " + url,
                       "[get_available_platform_versions] Response status: 200 OK",
                       "[get_available_platform_versions] Response versions: [\"9.0\", \"8.0\"]"}));
}

TEST_F(VersionsTest, PlatformVersionsReplyShapes) {
  struct Case {
    // A zero status makes the loop script `body` as raw bytes instead of an answer.
    int status;        // 0: `body` is the whole raw answer
    const char* body;
    const char* expected;  // answer, or the start of the error
  };
  // An empty array is accepted, and a 500 reply is still parsed. A body cut short of its
  // Content-Length, a non-string element, an object instead of an array and an empty 404 all fail
  // decoding. Serde-style detail is appended after the decoding message when there is any.
  for (const Case& c : std::vector<Case>{
           {200, "[]", "[]"},
           {0, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n[\"7.0\", \"8",  // the body breaks off
            "error: Failed to parse available platform versions: error decoding response body: "},
           {500, R"(["7.0"])", R"(["7.0"])"},
           {200, R"(["7.0", 5])",
            "error: Failed to parse available platform versions: error decoding response body: "
            "invalid type: integer `5`, expected a string"},
           {200, R"({"result":["7.0"]})",
            "error: Failed to parse available platform versions: error decoding response body: "
            "invalid type: map, expected a sequence"},
           {404, "", "error: Failed to parse available platform versions: error decoding response body"},
       }) {
    if (c.status)
      answer("GET", "/available-platform-versions", c.status, c.body);
    else
      script("GET", "/available-platform-versions", sim::Script::bytes(c.body));
    std::string text = show(run(get_available_platform_versions("korvo")));
    EXPECT_TRUE(text.starts_with(c.expected)) << c.body << " -> " << text;
  }
}

TEST_F(VersionsTest, WithStatusAnswersListsAndInstalledKeys) {
  answer("GET", "/available-platform-versions", 200, R"(["9.0","8.0"])");
  // Both capitalised and camelCase keys are read. The trace reports the string "true" as
  // Installed=true, but the Mobile group is not recognised, so only "9.0-TV" is added.
  answer("GET", "/sdk-install-status", 200,
         R"({"result":[{"DevGroup":"TV","PlatformVersion":"9.0","Installed":true},)"
         R"({"devGroup":"Mobile","platformVersion":"1.0","installed":"true"}]})");
  // Both profile lists come from the same route here, so korvo_versions and tv_versions are equal.
  auto [result, lines] = run_traced(get_available_platform_versions_with_status());
  EXPECT_EQ(show(result),
            R"({"korvo_versions":["9.0","8.0"],"tv_versions":["9.0","8.0"],"installed_versions":{"9.0-TV":true}})");
  // The three requests run concurrently and reach the service in no fixed order, so they are
  // sorted before comparing.
  std::vector<std::string> sorted = targets();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "GET /api/v1/available-platform-versions?profile=korvo",
                        "GET /api/v1/available-platform-versions?profile=tv-brevane",
                        "GET /api/v1/sdk-install-status"}));
  const std::string p = "[get_available_platform_versions_with_status] ";
  // The trace shows each status item read, followed by a line saying whether it was added or
  // skipped.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       p + "Starting...",
                       p + "API base URL: " + sim().base_url(),
                       p + "Fetching data in parallel...",
                       p + "Korvo versions: [\"9.0\", \"8.0\"]",
                       p + "TV versions: [\"9.0\", \"8.0\"]",
                       p + "SDK status: Object {\"result\": Array [Object {\"DevGroup\": String(\"TV\"), "
                           "\"Installed\": Bool(true), \"PlatformVersion\": String(\"9.0\")}, Object "
                           "{\"devGroup\": String(\"Mobile\"), \"installed\": String(\"true\"), "
                           "\"platformVersion\": String(\"1.0\")}]}",
                       p + "Advanced SDK DevGroups: {\"TV\", \"Korvo\", \"korvo\", \"KORVO\", \"IOT-Headed + Mobile\"}",
                       p + "Processing 2 items from result",
                       p + "Item 0: DevGroup='TV', PlatformVersion='9.0', Installed=true",
                       p + "\u2713 Added: 9.0-TV = true",
                       p + "Item 1: DevGroup='Mobile', PlatformVersion='1.0', Installed=true",
                       p + "\u2717 Skipped non-Advanced SDK DevGroup: Mobile",
                       p + "Final installed_versions: {\"9.0-TV\": true}"}));
}

TEST_F(VersionsTest, WithStatusWithoutResultStillAnswersTheLists) {
  answer("GET", "/available-platform-versions", 200, R"([])");
  // A failed status with no "result" still yields both lists and an empty installed_versions map.
  answer("GET", "/sdk-install-status", 500, R"({"error":"x"})");
  EXPECT_EQ(show(run(get_available_platform_versions_with_status())),
            R"({"korvo_versions":[],"tv_versions":[],"installed_versions":{}})");
}

TEST_F(VersionsTest, WithStatusFirstFailureWinsAndAbandonsTheRest) {
  // Neither list ever answers; the status fails once both list requests are under way.
  script("GET", "/available-platform-versions", sim::Script::silent());
  // The status reply arrives after 300ms and is not JSON, so it fails only once both list requests
  // are pending.
  auto late_failure = sim::Script::answer(sim::Reply::text("not json", 200, "application/json"));
  late_failure.delay = std::chrono::milliseconds(300);
  script("GET", "/sdk-install-status", late_failure);
  auto started = std::chrono::steady_clock::now();
  // While the command's runtime still runs, the requests left behind are cancelled: the
  // service sees their connections closed.
  auto answer_then_look = [&]() -> host::Task<std::pair<CommandResult, bool>> {
    auto result = co_await get_available_platform_versions_with_status();
    // Waits up to a second for the service to see both unanswered list connections closed.
    bool closed = sim().wait_until([&] { return sim().unanswered_closed() == 2; }, std::chrono::seconds(1));
    co_return std::make_pair(std::move(result), closed);
  };
  auto [result, closed] = run(answer_then_look());
  std::string text = show(result);
  // The command answers within 3s even though the lists never reply.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_TRUE(text.starts_with("error: Failed to parse SDK status: error decoding response body")) << text;
  EXPECT_TRUE(closed);
}

TEST_F(VersionsTest, WithStatusRequestTexts) {
  struct Case {
    const char* profile_reply;  // nullptr: the versions route hangs up
    const char* status_reply;
    const char* error_start;
  };
  for (const Case& c : std::vector<Case>{
           {R"(["1", 2])", "{}", "error: Failed to parse "},
           {nullptr, "{}", "error: Failed to fetch "},
       }) {
    // A profile reply with a non-string element fails parsing; a null pointer makes that route
    // hang up instead.
    if (c.profile_reply)
      answer("GET", "/available-platform-versions", 200, c.profile_reply);
    else
      script("GET", "/available-platform-versions", sim::Script::hang_up());
    answer("GET", "/sdk-install-status", 200, c.status_reply);
    // The status reply is a plain "{}", so the failure comes from the lists.
    std::string text = show(run(get_available_platform_versions_with_status()));
    // Either list may fail first; each names its own list.
    EXPECT_TRUE(text.starts_with(std::string(c.error_start) + "Korvo versions: ") ||
                text.starts_with(std::string(c.error_start) + "TV versions: "))
        << text;
  }
}

TEST_F(VersionsTest, SdkPath) {
  struct Case {
    const char* body;
    const char* expected;
  };
  // A string "result" is returned as is, even when empty. null, a number, a bare string body and a
  // missing key all give the default path.
  for (const Case& c : std::vector<Case>{{R"({"result":"/home/u/sdk"})", R"("/home/u/sdk")"},
                                         {R"({"result":""})", R"("")"},
                                         {R"({"result":null})", R"("/opt/korvo-sdk")"},
                                         {R"({"result":5})", R"("/opt/korvo-sdk")"},
                                         {R"("/elsewhere")", R"("/opt/korvo-sdk")"},
                                         {"{}", R"("/opt/korvo-sdk")"}}) {
    answer("GET", "/sdk-path", 200, c.body);
    EXPECT_EQ(show(run(get_sdk_path())), c.expected) << c.body;
  }
  // A reply that is not JSON is a parse error, while the hang-up below is a fetch error.
  answer("GET", "/sdk-path", 200, "oops");
  EXPECT_TRUE(show(run(get_sdk_path())).starts_with("error: Failed to parse SDK path: "));
  script("GET", "/sdk-path", sim::Script::hang_up());
  EXPECT_TRUE(show(run(get_sdk_path())).starts_with("error: Failed to fetch SDK path: "));
}

}  // namespace
}  // namespace stowline
