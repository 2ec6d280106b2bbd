/*
 * Tests the extension-SDK commands against the simulated service from ServiceTest. Each case sets
 * a reply with answer() or script(), runs the command through run or run_traced, and compares
 * show()'s rendering of the result and, where traced, the prefixed trace lines. The listing
 * commands read their arrays leniently and drop entries that do not fit the record. The
 * pass-through commands forward a JSON reply on success and turn a refusal status, an unreadable
 * body or a dropped connection into distinct error texts. Package install and uninstall are also
 * checked for the progress events recorded by the test UI.
 */
#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run;
using testing::run_traced;
using testing::show;

class ExtensionsTest : public testing::ServiceTest {};

// A wire record with an unknown "extra" field. kInfoAJson is how it comes back: extra is dropped,
// absent optional fields appear as null, and the fields follow a fixed order.
constexpr const char* kInfoA =
    R"({"id":"a","name":"Ext A","repository":"https://r/a","repotype":"http","activate":"true","extra":[1]})";
constexpr const char* kInfoAJson =
    R"({"id":"a","name":"Ext A","repository":"https://r/a","repotype":"http","vendor":null,)"
    R"("description":null,"activate":"true","lastmodified":null,"is_default_extension":null,"error":null})";
// The same kind of record given as a positional array, which the reader accepts in field order.
// kInfoBJson shows each position mapped back to its named field; for example, the ninth value,
// true, lands in is_default_extension.
constexpr const char* kInfoBArray =
    R"(["b","Ext B","/opt/b","file",null,null,"false",null,true,null])";
constexpr const char* kInfoBJson =
    R"({"id":"b","name":"Ext B","repository":"/opt/b","repotype":"file","vendor":null,)"
    R"("description":null,"activate":"false","lastmodified":null,"is_default_extension":true,"error":null})";

TEST_F(ExtensionsTest, ListIsFoundAndReadLeniently) {
  struct Case {
    std::string body;
    std::string answer;
    std::string list_line;  // the line after the raw response
  };
  // The shared warning for every body that has no usable array. The list is then empty.
  const std::string no_list = "Warning: No 'extensions' or 'result' array found in response";
  const std::string missing = R"({"id":"c","name":"C","repository":"r","activate":"true"})";
  // "missing" has no repotype and is dropped, yet the count line still says 3 items, so the count
  // is the raw array length taken before filtering. When both keys are present, "extensions" wins.
  // When "extensions" is not an array, the reader does not fall back to "result". An unknown key,
  // a bare string or null all end with the warning.
  for (const Case& c : std::vector<Case>{
           {"[]", "[]", "Direct array response with 0 items"},
           {"[" + std::string(kInfoA) + "," + missing + "," + kInfoBArray + "]",
            "[" + std::string(kInfoAJson) + "," + kInfoBJson + "]", "Direct array response with 3 items"},
           {R"({"extensions":[)" + std::string(kInfoA) + R"(],"result":[)" + kInfoBArray + "]}",
            "[" + std::string(kInfoAJson) + "]", "Wrapped response with 1 items"},
           {R"({"result":[)" + std::string(kInfoBArray) + "]}", "[" + std::string(kInfoBJson) + "]",
            "Wrapped response with 1 items"},
           {R"({"extensions":{},"result":[)" + std::string(kInfoA) + "]}", "[]", no_list},
           {R"({"data":[)" + std::string(kInfoA) + "]}", "[]", no_list},
           {R"("text")", "[]", no_list},
           {"null", "[]", no_list},
       }) {
    // Each iteration replaces the reply for the same route, so only this case's body is answered.
    answer("GET", "/extension-sdk", 200, c.body);
    auto [result, lines] = run_traced(get_extension_sdk_data());
    EXPECT_EQ(show(result), c.answer) << c.body;
    // Index 5 is the sixth trace line. It follows START, base URL, sending, status and raw
    // response, in the order pinned down by ListTraceLines.
    ASSERT_GE(lines.size(), 6u) << c.body;
    EXPECT_EQ(lines[5], "[get_extension_sdk_data] " + c.list_line) << c.body;
  }
}

// The 500 status is not checked: the body is still read as a list. The raw response is traced in a
// debug form with its keys sorted. {"id":5} is counted among the 2 items but is neither listed nor
// extracted.
TEST_F(ExtensionsTest, ListTraceLines) {
  answer("GET", "/extension-sdk", 500, "[" + std::string(kInfoA) + R"(,{"id":5}])");
  auto [result, lines] = run_traced(get_extension_sdk_data());
  const std::string p = "[get_extension_sdk_data] ";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       p + "=== START ===",
                       p + "API base URL: " + sim().base_url(),
                       p + "Sending GET request to: " + api("/extension-sdk"),
                       p + "Response status: 500 Internal Server Error",
                       p + R"(Raw response: Array [Object {"activate": String("true"), "extra": Array [Number(1)], )"
                           R"("id": String("a"), "name": String("Ext A"), "repository": String("https://r/a"), )"
                           R"("repotype": String("http")}, Object {"id": Number(5)}])",
                       p + "Direct array response with 2 items",
                       p + "  - Extension: Ext A (id: a)",
                       p + "=== END === Extracted 1 extensions"}));

  // A non-JSON body is a parse error, whatever the status. The same text ends the trace.
  answer("GET", "/extension-sdk", 404, "not found", "text/plain");
  auto [parse, parse_lines] = run_traced(get_extension_sdk_data());
  EXPECT_TRUE(show(parse).starts_with("error: Failed to parse extension SDK data: error decoding response body"));
  EXPECT_TRUE(parse_lines.back().starts_with(p + "Failed to parse JSON response: error decoding response body"));

  // hang_up closes the connection without a reply, so the failure is reported as a fetch error
  // rather than a parse error.
  script("GET", "/extension-sdk", sim::Script::hang_up());
  auto [fetch, fetch_lines] = run_traced(get_extension_sdk_data());
  EXPECT_TRUE(show(fetch).starts_with("error: Failed to fetch extension SDK data: error sending request"));
  EXPECT_TRUE(fetch_lines.back().starts_with(p + "HTTP request failed: error sending request"));
}

// For each command, this test checks the one request it sends and that a 201 JSON reply is passed
// through.
TEST_F(ExtensionsTest, PassThroughCommandsSendTheirRequests) {
  struct Case {
    const char* name;
    std::function<CommandTask()> command;
    const char* method;
    const char* path;
    const char* target;
    const char* body;
  };
  // Ids go into the path percent-encoded as a single segment, including '/', '?', a space and
  // dots. JSON bodies escape the embedded quote and keep an empty name as-is. remove and toggle
  // send no body. Each target shows the /api/v1 prefix added in front of the path.
  const std::vector<Case> cases = {
      {"add", [] { return add_extension_sdk("", "https://r/\"x\""); }, "POST", "/extension-sdk",
       "/api/v1/extension-sdk", R"({"name":"","repository":"https://r/\"x\""})"},
      {"modify", [] { return modify_extension_sdk("a/b?c", "N", "R"); }, "PUT", "/extension-sdk/a%2Fb%3Fc",
       "/api/v1/extension-sdk/a%2Fb%3Fc", R"({"id":"a/b?c","name":"N","repository":"R"})"},
      {"remove", [] { return remove_extension_sdk("x y"); }, "DELETE", "/extension-sdk/x%20y",
       "/api/v1/extension-sdk/x%20y", ""},
      // An id of dots names no other resource: it is sent encoded, as one segment.
      {"remove dot-dot", [] { return remove_extension_sdk(".."); }, "DELETE", "/extension-sdk/%2E%2E",
       "/api/v1/extension-sdk/%2E%2E", ""},
      {"activate dot", [] { return toggle_extension_sdk_activation(".", true); }, "PUT",
       "/extension-sdk/%2E/activate", "/api/v1/extension-sdk/%2E/activate", ""},
      {"activate", [] { return toggle_extension_sdk_activation("e1", true); }, "PUT",
       "/extension-sdk/e1/activate", "/api/v1/extension-sdk/e1/activate", ""},
      {"deactivate", [] { return toggle_extension_sdk_activation("e1", false); }, "PUT",
       "/extension-sdk/e1/deactivate", "/api/v1/extension-sdk/e1/deactivate", ""},
  };
  for (const Case& c : cases) {
    // Clearing first makes requests()[0] this case's single request.
    sim().clear_requests();
    // 201 is used so that a success status other than 200 is also shown to pass through.
    answer(c.method, c.path, 201, R"({"result":{"success":true},"b":[1,2.5]})");
    // The reply comes back re-serialized with its keys sorted. The number 2.5 is kept as it was.
    EXPECT_EQ(show(run(c.command())), R"({"b":[1,2.5],"result":{"success":true}})") << c.name;
    ASSERT_EQ(sim().requests().size(), 1u) << c.name;
    EXPECT_EQ(sim().requests()[0].method, c.method) << c.name;
    EXPECT_EQ(sim().requests()[0].target, c.target) << c.name;
    EXPECT_EQ(sim().requests()[0].body, c.body) << c.name;
  }
}

TEST_F(ExtensionsTest, PassThroughFailures) {
  struct Case {
    std::function<CommandTask()> command;
    const char* method;
    const char* path;
    const char* failed;
    const char* parse;
    const char* refused;  // the answer to a refusal with a JSON body; nullptr: the body is read
  };
  // Each command meets three replies in turn: 500 with a JSON body, 204 with no body, and a
  // hang-up. Refresh has no refusal text, because its 500 body is read as a record and returned.
  for (const Case& c : std::vector<Case>{
           {[] { return add_extension_sdk("n", "r"); }, "POST", "/extension-sdk",
            "Failed to add extension SDK: ", "Failed to parse add extension SDK response: ",
            "Failed to add extension SDK with status: 500 Internal Server Error"},
           {[] { return modify_extension_sdk("i", "n", "r"); }, "PUT", "/extension-sdk/i",
            "Failed to modify extension SDK: ", "Failed to parse modify extension SDK response: ",
            "Failed to modify extension SDK with status: 500 Internal Server Error"},
           {[] { return remove_extension_sdk("i"); }, "DELETE", "/extension-sdk/i",
            "Failed to remove extension SDK: ", "Failed to parse remove extension SDK response: ",
            "Failed to remove extension SDK with status: 500 Internal Server Error"},
           {[] { return toggle_extension_sdk_activation("i", true); }, "PUT", "/extension-sdk/i/activate",
            "Failed to toggle extension SDK activation: ",
            "Failed to parse toggle extension SDK activation response: ",
            "Failed to toggle extension SDK activation with status: 500 Internal Server Error"},
           {refresh_extension_sdk, "POST", "/extension-sdk/refresh", "Failed to refresh extension SDK: ",
            "Failed to parse refresh extension SDK response: ", nullptr},
       }) {
    // A refusal is a failure, never passed on as if it were the answer.
    answer(c.method, c.path, 500, R"({"loaded":[],"errors":[]})");
    std::string refused = show(run(c.command()));
    // For refresh, the expected answer is the record read from the 500 body itself.
    EXPECT_EQ(refused, c.refused ? std::string("error: ") + c.refused : R"({"loaded":[],"errors":[]})");
    // An empty body is not JSON, so a 204 ends in the parse error, not in success.
    answer(c.method, c.path, 204, "");
    std::string parse = show(run(c.command()));
    EXPECT_TRUE(parse.starts_with(std::string("error: ") + c.parse + "error decoding response body")) << parse;
    script(c.method, c.path, sim::Script::hang_up());
    std::string failed = show(run(c.command()));
    EXPECT_TRUE(failed.starts_with(std::string("error: ") + c.failed + "error sending request")) << failed;
  }
}

// toggle traces its call, status and response. add traces nothing.
TEST_F(ExtensionsTest, ToggleTraceLines) {
  answer("PUT", "/extension-sdk/e1/deactivate", 200, R"({"ok":true})");
  auto [result, lines] = run_traced(toggle_extension_sdk_activation("e1", false));
  const std::string url = api("/extension-sdk/e1/deactivate");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[toggle_extension_sdk_activation] Calling PUT " + url + " with id=e1",
                       "[toggle_extension_sdk_activation] Response status: 200 OK",
                       R"([toggle_extension_sdk_activation] Response: Object {"ok": Bool(true)})"}));
  // No reply is set for this call, and its result is not checked; only the absence of trace lines
  // matters here.
  auto [added, add_lines] = run_traced(add_extension_sdk("n", "r"));
  EXPECT_TRUE(add_lines.empty());
}

// Refresh reads a strict record. Unknown fields such as "message" are dropped, and optional
// package fields come back as null. A missing required field, whether "errors" or an entry's
// "error", fails with its name in the message.
TEST_F(ExtensionsTest, RefreshReadsTheRecordStrictly) {
  struct Case {
    const char* body;
    const char* answer;  // or the start of the error
  };
  for (const Case& c : std::vector<Case>{
           {R"({"loaded":[],"errors":[],"message":"x"})", R"({"loaded":[],"errors":[]})"},
           {R"({"loaded":[{"packageName":"p","version":"1","extensionServer":"s","extensionName":"E",)"
            R"("installed":false,"baseURL":"u","fileName":"f"}],"errors":[{"id":"i","name":"n","error":"e"}]})",
            R"({"loaded":[{"packageName":"p","version":"1","description":null,"extensionServer":"s",)"
            R"("extensionName":"E","installed":false,"baseURL":"u","fileName":"f","size":null,"license":null,)"
            R"("label":null,"depends":null,"attribute":null,"path":null}],"errors":[{"id":"i","name":"n","error":"e"}]})"},
           {R"({"loaded":[]})",
            "error: Failed to parse refresh extension SDK response: error decoding response body: missing field `errors`"},
           {R"({"loaded":[],"errors":[{"id":"i","name":"n"}]})",
            "error: Failed to parse refresh extension SDK response: error decoding response body: missing field `error`"},
           // The whole answer, its body breaking off.
           {"HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n{\"loaded\":[],",
            "error: Failed to parse refresh extension SDK response: error decoding response body: "},
       }) {
    // Bodies starting with "HTTP/" are sent verbatim as raw bytes. All others are answered as
    // status 200.
    if (std::string_view(c.body).starts_with("HTTP/"))
      script("POST", "/extension-sdk/refresh", sim::Script::bytes(c.body));
    else
      answer("POST", "/extension-sdk/refresh", 200, c.body);
    std::string text = show(run(refresh_extension_sdk()));
    // A prefix match, because the tail of an error text can vary.
    EXPECT_TRUE(text.starts_with(c.answer)) << c.body << " -> " << text;
  }
}

// A wire package with only the required fields. kPackageJson shows the optional fields filled in
// as null.
constexpr const char* kPackage =
    R"({"packageName":"p1","version":"1","extensionServer":"s","extensionName":"E","installed":true,"baseURL":"u","fileName":"f"})";
constexpr const char* kPackageJson =
    R"({"packageName":"p1","version":"1","description":null,"extensionServer":"s","extensionName":"E",)"
    R"("installed":true,"baseURL":"u","fileName":"f","size":null,"license":null,"label":null,)"
    R"("depends":null,"attribute":null,"path":null})";

// Only a "result" array is read. An entry with "installed" given as a string is dropped, although
// the count line still reports 2 items.
TEST_F(ExtensionsTest, PackageListOnlyUnderResult) {
  const std::string p = "[get_extension_sdk_packages] ";
  const std::string bad = R"({"packageName":"p2","version":"1","extensionServer":"s","extensionName":"E",)"
                          R"("installed":"true","baseURL":"u","fileName":"f"})";
  answer("GET", "/extension-sdk/packages", 200, R"({"result":[)" + std::string(kPackage) + "," + bad + "]}");
  auto [result, lines] = run_traced(get_extension_sdk_packages());
  EXPECT_EQ(show(result), "[" + std::string(kPackageJson) + "]");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], p + "=== START ===");
  EXPECT_EQ(lines[2], p + "Sending GET request to: " + api("/extension-sdk/packages"));
  EXPECT_TRUE(lines[4].starts_with(p + "Raw JSON response: Object {\"result\": Array [")) << lines[4];
  EXPECT_EQ(lines[5], p + "Found 'result' array with 2 items");
  EXPECT_EQ(lines[6], p + "  - Package: p1 (extension: E)");
  EXPECT_EQ(lines[7], p + "=== END === Returning 1 packages");

  // A bare array, "result" as an object or null, and another key all give an empty list, with the
  // warning as the sixth trace line.
  for (const std::string& body : {"[" + std::string(kPackage) + "]", std::string(R"({"result":{}})"),
                                  std::string(R"({"result":null})"), std::string(R"({"packages":[]})")}) {
    answer("GET", "/extension-sdk/packages", 200, body);
    auto [none, none_lines] = run_traced(get_extension_sdk_packages());
    EXPECT_EQ(show(none), "[]") << body;
    EXPECT_EQ(none_lines[5], p + "Warning: No 'result' array found in response") << body;
  }
}

TEST_F(ExtensionsTest, InstallPackageEventsAndAnswer) {
  struct Case {
    int status;
    const char* reply;
    const char* answer;
  };
  // With "result":null the answer is null. A reply without "result" comes back whole, whether it
  // is an object or an array.
  for (const Case& c : std::vector<Case>{{200, R"({"result":null})", "null"},
                                         {200, R"({"status":"ok"})", R"({"status":"ok"})"},
                                         {200, R"([1])", "[1]"}}) {
    // A fresh recording UI for each case keeps the events of earlier cases out of the comparison.
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    sim().clear_requests();
    // The id's '/' is encoded as %2F in the path, while the event payloads below carry the raw id.
    answer("POST", "/extension-sdk/packages/pkg%2F1/install", c.status, c.reply);
    auto [result, lines] = run_traced(install_extension_package(app, "pkg/1"));
    EXPECT_EQ(show(result), c.answer) << c.reply;
    EXPECT_EQ(targets(), std::vector<std::string>{"POST /api/v1/extension-sdk/packages/pkg%2F1/install"});
    // A success emits exactly two events, at progress 0 and at 100.
    EXPECT_EQ(show(ui->events()),
              (std::vector<std::string>{
                  R"(progress {"max_progress":100,"message":"Starting installation of extension package pkg/1","operation":"install_extension_package","package_id":"pkg/1","process_id":"pkg/1","progress":0,"value_format":"percent"})",
                  R"(progress {"max_progress":100,"message":"Extension package installation completed","operation":"install_extension_package","package_id":"pkg/1","process_id":"pkg/1","progress":100,"value_format":"percent"})"}))
        << c.reply;
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[install_extension_package] Sending POST request to: " +
                            api("/extension-sdk/packages/pkg%2F1/install"));
  }
}

// Refusal, parse failure and hang-up each end the command after its start event.
TEST_F(ExtensionsTest, InstallPackageFailuresSendOnlyTheStartEvent) {
  answer("POST", "/extension-sdk/packages/p/install", 500, R"({"result":{"success":false}})");
  auto [refused, refused_lines] = run_traced(install_extension_package(app, "p"));
  EXPECT_EQ(show(refused), "error: Failed to install extension package with status: 500 Internal Server Error");
  EXPECT_EQ(refused_lines.back(), "[install_extension_package] Response status: 500 Internal Server Error");
  answer("POST", "/extension-sdk/packages/p/install", 200, "nope");
  auto [parse, parse_lines] = run_traced(install_extension_package(app, "p"));
  EXPECT_TRUE(show(parse).starts_with("error: Failed to parse install extension package response: "));
  EXPECT_TRUE(parse_lines.back().starts_with("[install_extension_package] Failed to parse JSON response: "));
  script("POST", "/extension-sdk/packages/p/install", sim::Script::hang_up());
  auto [sent, sent_lines] = run_traced(install_extension_package(app, "p"));
  EXPECT_TRUE(show(sent).starts_with("error: Failed to install extension package: error sending request"));
  EXPECT_TRUE(sent_lines.back().starts_with("[install_extension_package] HTTP request failed: "));
  // Three calls leave three events, every one at progress 0.
  EXPECT_EQ(ui->events().size(), 3u);  // one start event per call, never a completion
  for (const auto& e : ui->events()) EXPECT_EQ(e.payload["progress"], 0);
  EXPECT_TRUE(ui->notifications().empty());
}

// An empty id leaves the path ending in a slash. The answer is the reply's "result" value, and
// uninstall emits no events.
TEST_F(ExtensionsTest, UninstallPackage) {
  answer("DELETE", "/extension-sdk/packages/", 200, R"({"result":"gone"})");
  auto [result, lines] = run_traced(uninstall_extension_package(app, ""));
  EXPECT_EQ(show(result), R"("gone")");
  EXPECT_EQ(targets(), std::vector<std::string>{"DELETE /api/v1/extension-sdk/packages/"});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[uninstall_extension_package] Sending DELETE request to: " + api("/extension-sdk/packages/"),
                       "[uninstall_extension_package] Response status: 200 OK",
                       R"([uninstall_extension_package] Response: Object {"result": String("gone")})"}));
  EXPECT_TRUE(ui->events().empty());
  // An empty body is a parse error even with status 200.
  answer("DELETE", "/extension-sdk/packages/x", 200, "");
  EXPECT_TRUE(show(run(uninstall_extension_package(app, "x")))
                  .starts_with("error: Failed to parse uninstall extension package response: "));
  // A refusal reports only the status. The body's "result" is not used.
  answer("DELETE", "/extension-sdk/packages/x", 404, R"({"result":"no such package"})");
  EXPECT_EQ(show(run(uninstall_extension_package(app, "x"))),
            "error: Failed to uninstall extension package with status: 404 Not Found");
}

}  // namespace
}  // namespace stowline
