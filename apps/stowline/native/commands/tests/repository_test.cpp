/*
 * Tests the repository configuration commands: reading the platform and TV URLs from the service
 * with built-in fallbacks, saving or resetting them, and probing a repository URL with a HEAD
 * request. The fixture registers a host name that the simulated service answers for. It also
 * replaces the answer's time stamp so that whole answers compare exactly. config_json builds the
 * expected record, whose IoT URL is always the built-in one.
 */
#include <chrono>
#include <regex>

#include "model/discovery.h"
#include "model/repository_defaults.h"
#include "commands/repository.h"
#include "korvo/net/fake_lookup.h"
#include "testing/service_test.h"

namespace stowline {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::run_traced;
using testing::show;

class RepositoryTest : public testing::ServiceTest {
 protected:
  // The service also plays a repository server by that name.
  void configure(sim::Options& options) override { options.host_names.push_back("repo.example"); }

  // The answer with its time stamp replaced by "T" (checked to be a whole-second UTC time).
  static std::string without_time(std::string text) {
    // Matches only a whole-second UTC stamp in quotes, so fractional seconds or an offset would
    // fail the search.
    static const std::regex stamp(R"("\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z")");
    EXPECT_TRUE(std::regex_search(text, stamp)) << text;
    return std::regex_replace(text, stamp, "\"T\"");
  }
  static std::string config_json(std::string_view korvo, std::string_view tv) {
    return R"({"korvo_repository_url":")" + std::string(korvo) + R"(","tv_repository_url":")" +
           std::string(tv) + R"(","iot_repository_url":")" + builtin_iot_repository_url() +
           R"(","last_updated":"T","is_valid":true})";
  }
  // The answer expected whenever the command falls back.
  const std::string defaults = config_json(builtin_platform_repository_url(), builtin_tv_repository_url());
};

// The status is ignored, the first two entries are used and the third is ignored. The password is
// masked in the trace but kept in the answer.
TEST_F(RepositoryTest, ReadsBothUrlsWhateverTheStatus) {
  answer("GET", "/sdk-repository-infos", 500, R"({"result":["https://a/","https://u:secret@b/","C"]})");
  auto [result, lines] = run_traced(get_repository_config());
  EXPECT_EQ(without_time(show(result)), config_json("https://a/", "https://u:secret@b/"));
  std::string base = sim().base_url();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "get_repository_config called",
                       "API base URL: " + base,
                       "Making request to: " + base + "/sdk-repository-infos",
                       "Response status: 500 Internal Server Error",
                       R"(Response data: Object {"result": Array [String("https://a/"), String("https://u:***@b/"), String("C")]})",
                       R"(Result array: Array [String("https://a/"), String("https://u:***@b/"), String("C")])",
                       "Korvo URL: https://a/, TV URL: https://u:***@b/"}));
}

TEST_F(RepositoryTest, FallsBackToTheBuiltInUrls) {
  struct Case {
    const char* body;
    std::vector<std::string> last_lines;
  };
  // Fallback cases: fewer than two entries, "result" not an array or absent, a top-level array,
  // and a non-string entry. Each case ends the trace with its reason and then the return line.
  for (const Case& c : std::vector<Case>{
           {R"({"result":["A"]})", {"Result array has less than 2 elements", "Returning default repository config"}},
           {R"({"result":[]})", {"Result array has less than 2 elements", "Returning default repository config"}},
           {R"({"result":"A"})", {"Failed to get result array from response", "Returning default repository config"}},
           {"{}", {"Failed to get result array from response", "Returning default repository config"}},
           {R"(["A","B"])", {"Failed to get result array from response", "Returning default repository config"}},
           {R"({"result":["A",5]})", {"Failed to extract URLs from result array", "Returning default repository config"}},
       }) {
    answer("GET", "/sdk-repository-infos", 200, c.body);
    auto [result, lines] = run_traced(get_repository_config());
    EXPECT_EQ(without_time(show(result)), defaults) << c.body;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), c.last_lines) << c.body;
  }
  // A body that is not JSON also falls back to the defaults.
  answer("GET", "/sdk-repository-infos", 200, "nope");
  auto [unparsed, unparsed_lines] = run_traced(get_repository_config());
  EXPECT_EQ(without_time(show(unparsed)), defaults);
  EXPECT_TRUE(unparsed_lines.back().starts_with("Failed to parse repository config: error decoding response body"));

  std::string base = sim().base_url();
  // With the service gone, the defaults still come back, and the last trace line names the URL.
  stop_service_keep_conn_json();
  auto [refused, refused_lines] = run_traced(get_repository_config());
  EXPECT_EQ(without_time(show(refused)), defaults);
  EXPECT_TRUE(refused_lines.back().starts_with("Failed to fetch repository config: error sending request for url (" +
                                               base + "/sdk-repository-infos)"));
}

// Without conn.json, the trace stops after the base-URL failure and no request is sent.
TEST_F(RepositoryTest, UnreadablePortStillAnswersTheDefaults) {
  remove_conn_json();
  auto reader = read_server_port();
  auto [result, lines] = run_traced(get_repository_config());
  EXPECT_EQ(without_time(show(result)), defaults);
  EXPECT_EQ(lines, (std::vector<std::string>{"get_repository_config called",
                                             "Failed to get API base URL: " + reader.error()}));
  EXPECT_TRUE(targets().empty());
}

// Only the first two fields are sent, as updateUrl and updateTvUrl, with the quote escaped. The
// reply body is not read.
TEST_F(RepositoryTest, SaveSendsOnlyTheTwoUrls) {
  answer("POST", "/sdk-repository-infos", 200, "ignored");
  RepositoryConfig config{"https://k\"/", "", "iot", std::nullopt, false};
  EXPECT_EQ(show(run(set_repository_config(config))), R"("Repository configuration saved successfully")");
  ASSERT_EQ(sim().requests().size(), 1u);
  EXPECT_EQ(sim().requests()[0].target, "/api/v1/sdk-repository-infos");
  EXPECT_EQ(sim().requests()[0].body, R"({"updateTvUrl":"","updateUrl":"https://k\"/"})");
}

TEST_F(RepositoryTest, SaveAndResetFailures) {
  struct Case {
    bool reset;
    int status;
    const char* body;
    const char* error;
  };
  // A save failure carries the status and the body text after a colon, so an empty body leaves a
  // trailing ": ". A reset failure carries only the status.
  for (const Case& c : std::vector<Case>{
           {false, 400, "", "error: Failed to set repository config with status 400 Bad Request: "},
           {false, 500, "disk full", "error: Failed to set repository config with status 500 Internal Server Error: disk full"},
           {true, 404, "gone", "error: Failed to reset repository config with status: 404 Not Found"},
       }) {
    answer("POST", "/sdk-repository-infos", c.status, c.body, "text/plain");
    auto result = run(c.reset ? reset_repository_config()
                              : set_repository_config(RepositoryConfig{"a", "b", "c", std::nullopt, true}));
    EXPECT_EQ(show(result), c.error);
  }
  answer("POST", "/sdk-repository-infos", 200, "");
  sim().clear_requests();
  EXPECT_EQ(show(run(reset_repository_config())), R"("Repository configuration reset to defaults")");
  // Reset sends the built-in URLs. The dump sorts the keys, just as the request body is written.
  const nlohmann::json reset_body = {{"updateTvUrl", builtin_tv_repository_url()},
                                     {"updateUrl", builtin_platform_repository_url()}};
  EXPECT_EQ(sim().requests()[0].body, reset_body.dump());
  script("POST", "/sdk-repository-infos", sim::Script::hang_up());
  EXPECT_TRUE(show(run(reset_repository_config())).starts_with("error: Failed to reset repository config: error sending"));
  EXPECT_TRUE(show(run(set_repository_config(RepositoryConfig{"a", "b", "c", std::nullopt, true})))
                  .starts_with("error: Failed to set repository config: error sending"));
}

TEST_F(RepositoryTest, ValidationProbesWithHead) {
  // The repository is the simulated service itself, reached over plain HTTP by a host name
  // that the fake lookup turns into 127.0.0.1.
  korvo::net::FakeLookup names;
  // The repository host uses the simulated service's own port.
  const std::string host = "repo.example:" + std::to_string(sim().port());
  struct Case {
    std::string userinfo;
    const char* authorization;  // of the HEAD request; nullptr: none
  };
  for (const Case& c : std::vector<Case>{{"", nullptr},
                                         {"me:s%40cret@", "Basic bWU6c0BjcmV0"}}) {  // me:s@cret
    const std::string repository = "http://" + c.userinfo + host + "/repo/";
    answer("GET", "/sdk-repository-infos", 200, nlohmann::json{{"result", {repository, "tv"}}}.dump());
    // A 204 reply to the HEAD request counts as accessible.
    sim().script("HEAD", "/repo/", sim::Script::answer(sim::Reply{204, {}, ""}));
    sim().clear_requests();
    auto [result, lines] = run_traced(validate_repository_config(ServiceTimings{}, names.lookup()));
    ASSERT_TRUE(result) << result.error();
    auto answer_json = nlohmann::json::parse(result->text());
    EXPECT_EQ(answer_json["url"], repository);
    EXPECT_EQ(answer_json["is_accessible"], true) << c.userinfo;
    EXPECT_TRUE(answer_json["response_time"].is_number_unsigned());
    // response_time varies, so it is checked by its type, and the rest of the answer by its
    // prefix.
    EXPECT_EQ(result->text().substr(0, result->text().find(",\"response_time\"")),
              R"({"url":")" + repository + R"(","is_accessible":true)");
    auto head = sim().requests().back();
    EXPECT_EQ(head.method + " " + head.target, "HEAD /repo/");
    EXPECT_EQ(head.header("Authorization").value_or("(none)"),
              c.authorization ? c.authorization : "(none)");
    // No trace line may contain any part of the password.
    for (const auto& line : lines) EXPECT_EQ(line.find("cret"), std::string::npos) << line;
  }
}

// Each case must answer is_accessible false with no response time. Non-HTTP schemes and an
// uppercase HTTPS scheme are never probed. A 404 and a silent server are probed. A host that
// cannot be reached, or whose lookup stalls, never gets a HEAD request.
TEST_F(RepositoryTest, ValidationFailuresAreNotAccessible) {
  std::string port = std::to_string(sim().port());
  struct Case {
    std::string url;
    bool probed;
  };
  sim().script("HEAD", "/refused/", sim::Script::answer(sim::Reply{404, {}, ""}));
  sim().script("HEAD", "/silent/", sim::Script::silent());
  korvo::net::FakeLookup names;
  for (const Case& c : std::vector<Case>{{"file:///C:/sdk/", false},
                                         {"ftp://host/", false},
                                         {"HTTPS://127.0.0.1:" + port + "/refused/", false},
                                         {"http://127.0.0.1:" + port + "/refused/", true},
                                         {"http://127.0.0.1:" + port + "/silent/", true},
                                         {"http://bad.example:" + port + "/refused/", false},
                                         // name resolution that never answers: the limit holds
                                         {"http://stall.example:" + port + "/refused/", false}}) {
    answer("GET", "/sdk-repository-infos", 200, nlohmann::json{{"result", {c.url, "tv"}}}.dump());
    sim().clear_requests();
    ServiceTimings timings;
    // A 300 ms probe limit. The 2 s check below shows that both a silent server and a stalled
    // lookup are cut off.
    timings.repository_probe = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto result = run(validate_repository_config(timings, names.lookup()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << c.url;
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(without_time(result->text()),
              R"({"url":)" + nlohmann::json(c.url).dump() +
                  R"(,"is_accessible":false,"response_time":null,"last_checked":"T"})")
        << c.url;
    // The configuration GET, plus one HEAD request when the URL was probed.
    EXPECT_EQ(targets().size(), c.probed ? 2u : 1u) << c.url;
  }
}

}  // namespace
}  // namespace stowline
