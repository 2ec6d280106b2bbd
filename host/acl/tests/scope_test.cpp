/*
 * Checks the path and URL scopes and the directory resolution beneath them. Path tests run against
 * a real temporary home, so ".", "..", existing folders and a symbolic link are resolved as on
 * disk. The scope's "$APP..." entries are expanded through xdg_directories, which is itself tested
 * against a fake environment and a user-dirs file.
 */
#include "host/acl/scope.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>

#include "host/acl/texts.h"
#include "scope_values.h"

namespace host::acl {
namespace {

namespace fs = std::filesystem;

using test::path;
using test::url;

// getenv answers only from `vars`, which the lambda copies so it outlives this call; any other
// name reads as unset, so the real process environment never reaches a test.
DirectoryEnvironment environment(fs::path home, std::map<std::string, std::string> vars = {}) {
  DirectoryEnvironment env;
  env.home = std::move(home);
  env.getenv = [vars](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  return env;
}

// A temporary home folder with the application's directories, a folder of a
// neighbour and a symbolic link that leads out of the application's data.
class PathScopeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "acl-scope-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, hence the writable buffer; a null result stops SetUp
    // before anything is created.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    home_ = templ;
    for (const char* d : {".config/com.test.app", ".local/share/com.test.app/EBWebView", ".config/other", "outside"}) {
      fs::create_directories(home_ / d);
    }
    // The link sits inside the application's data but points at "outside", so a path through it
    // can be refused only if the scope follows links.
    fs::create_directory_symlink(home_ / "outside", home_ / ".local/share/com.test.app/link");
  }
  void TearDown() override { fs::remove_all(home_); }

  PathScope stowline_like_scope() const {
    FeatureScope s;
    for (const char* v : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) s.allow.push_back(path(v));
    for (const char* v : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
      s.allow.push_back(path(v));
      s.allow.push_back(path(std::string(v) + "/**"));
    }
    s.deny.push_back(path("$APPLOCALDATA/EBWebView/**"));
    // No environment variables are given, so every directory falls back below home_, e.g.
    // $APPCONFIG to home_/.config/com.test.app.
    return PathScope(s, xdg_directories("com.test.app", environment(home_)));
  }

  fs::path home_;
};

TEST_F(PathScopeTest, AdmitsTheApplicationDirectoriesOnly) {
  const PathScope scope = stowline_like_scope();
  // Paths need not exist (".cache/com.test.app" was never created), and "." and ".." are resolved
  // before matching. "com.test.app.evil" shows that directories match by whole component, not by
  // prefix. An empty rel checks home_ itself.
  const std::vector<std::pair<std::string, bool>> cases = {
      {".config/com.test.app", true},
      {".config/com.test.app/", true},
      {".config/com.test.app/settings.json", true},
      {".config/com.test.app/a/b/not-yet-there.txt", true},
      {".local/share/com.test.app/notes.txt", true},
      {".cache/com.test.app/x", true},
      {".local/state/com.test.app/today.log", true},
      {".config/com.test.app/./a/../b", true},
      {".config/com.test.app/../com.test.app/x", true},
      {".local/share/com.test.app/EBWebView", true},  // the folder itself; only what is in it is kept away
      {".local/share/com.test.app/EBWebView/Cookies", false},
      {".local/share/com.test.app/x/../EBWebView/Local Storage/leveldb", false},
      {".config/com.test.app/../other/secret", false},
      {".config/com.test.app/../../outside/file", false},
      {".local/share/com.test.app/link/file", false},  // a symbolic link leading out
      {".config/com.test.app.evil/x", false},
      {".config", false},
      {".config/other", false},
      {"", false},
  };
  for (const auto& [rel, expected] : cases) {
    // A rel ending in "/" gets another "/" appended, so the checked text keeps a trailing
    // separator.
    const std::string p = (home_ / rel).string() + (rel.ends_with("/") ? "/" : "");
    const auto r = scope.check(p);
    EXPECT_EQ(r.ok(), expected) << rel;
    if (!r.ok()) {
      // The refusal quotes the path exactly as given, not its resolved form.
      EXPECT_EQ(r.error(), texts::path_not_allowed(p));
    }
  }
}

TEST_F(PathScopeTest, RefusesPathsWithoutAnAbsoluteForm) {
  const PathScope scope = stowline_like_scope();
  // Relative paths are refused whatever they would resolve against; "/etc/passwd" and "/" are
  // absolute but lie outside every allowed directory.
  for (std::string p : {"", "relative/file", ".config/com.test.app/x", "/etc/passwd", "/"}) {
    EXPECT_FALSE(scope.admits(p)) << p;
  }
  // An embedded NUL after an allowed directory still refuses the whole path.
  EXPECT_FALSE(scope.admits((home_ / ".config/com.test.app").string() + std::string(1, '\0') + "x"));
}

TEST_F(PathScopeTest, RedundantEntriesChangeNoDecision) {
  FeatureScope lean;
  for (const char* v : {"$APPCONFIG", "$APPCONFIG/**"}) lean.allow.push_back(path(v));
  FeatureScope doubled = lean;
  doubled.allow.push_back(path("$APPCONFIG"));
  doubled.allow.push_back(path("$APPCONFIG/**"));
  const auto dirs = xdg_directories("com.test.app", environment(home_));
  const PathScope a(lean, dirs), b(doubled, dirs);
  for (const char* rel : {".config/com.test.app", ".config/com.test.app/x/y", ".config/other", ".config"}) {
    EXPECT_EQ(a.admits((home_ / rel).string()), b.admits((home_ / rel).string())) << rel;
  }
}

TEST_F(PathScopeTest, UnknownOrMissingDirectoriesAdmitNothing) {
  FeatureScope s;
  // The entries are an unknown variable, $RUNTIME with no XDG_RUNTIME_DIR set (it resolves to
  // nothing, as the XdgDirectories test shows), and an entry that is not absolute; none may widen
  // into a broad match.
  for (const char* v : {"$NOSUCHDIR/**", "$RUNTIME/**", "relative/**"}) s.allow.push_back(path(v));
  const PathScope scope(s, xdg_directories("com.test.app", environment(home_)));
  EXPECT_FALSE(scope.admits((home_ / "x").string()));
  EXPECT_FALSE(scope.admits("/run/user/0/x"));
}

TEST(XdgDirectories, FollowTheEnvironmentAndFallBackBelowHome) {
  const auto plain = xdg_directories("com.test.app", environment("/home/u"));
  const auto custom = xdg_directories(
      "com.test.app", environment("/home/u", {{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "relative/ignored"},
                                              {"XDG_RUNTIME_DIR", "/run/user/7"}, {"XDG_DOWNLOAD_DIR", "/dl"},
                                              {"TMPDIR", "/scratch"}}));
  struct Row {
    BaseDirectory dir;
    std::optional<std::string> plain, custom;
  };
  const std::vector<Row> rows = {
      {BaseDirectory::app_config, "/home/u/.config/com.test.app", "/cfg/com.test.app"},
      {BaseDirectory::app_data, "/home/u/.local/share/com.test.app", "/home/u/.local/share/com.test.app"},
      {BaseDirectory::app_local_data, "/home/u/.local/share/com.test.app", "/home/u/.local/share/com.test.app"},
      {BaseDirectory::app_cache, "/home/u/.cache/com.test.app", "/home/u/.cache/com.test.app"},
      {BaseDirectory::app_log, "/home/u/.local/state/com.test.app", "/home/u/.local/state/com.test.app"},
      {BaseDirectory::home, "/home/u", "/home/u"},
      {BaseDirectory::download, "/home/u/Downloads", "/dl"},
      {BaseDirectory::runtime, std::nullopt, "/run/user/7"},
      {BaseDirectory::temp, "/tmp", "/scratch"},
      {BaseDirectory::font, "/home/u/.local/share/fonts", "/home/u/.local/share/fonts"},
  };
  for (const auto& r : rows) {
    const auto p = plain(r.dir), c = custom(r.dir);
    // Paths are compared as optional strings, so an unresolved directory matches a nullopt row; on
    // failure the enum value names the row.
    EXPECT_EQ(p ? std::optional<std::string>(p->string()) : std::nullopt, r.plain) << static_cast<int>(r.dir);
    EXPECT_EQ(c ? std::optional<std::string>(c->string()) : std::nullopt, r.custom) << static_cast<int>(r.dir);
  }
}

TEST(XdgDirectories, ReadUserDirsFile) {
  std::string templ = (fs::temp_directory_path() / "acl-xdg-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path home = templ;
  fs::create_directories(home / ".config");
  // The ofstream is a temporary, so it is flushed and closed at the end of this statement, before
  // xdg_directories reads the file.
  std::ofstream(home / ".config/user-dirs.dirs") << "# comment\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_VIDEOS_DIR=\"/media/films\"\n";
  const auto dirs = xdg_directories("id", environment(home));
  // "$HOME" in the file expands to the given home, an absolute entry is taken as it stands, and a
  // directory the file omits falls back to its default below home.
  EXPECT_EQ(dirs(BaseDirectory::audio), home / "Tunes");
  EXPECT_EQ(dirs(BaseDirectory::video), fs::path("/media/films"));
  EXPECT_EQ(dirs(BaseDirectory::picture), home / "Pictures");
  fs::remove_all(home);
}

struct UrlCase {
  std::string url;
  bool admitted;
};

TEST(UrlScope, OpenerAdmitsWebMailAndTelephoneAddresses) {
  // The first list is the allowance and the second the denial, empty here.
  const UrlScope scope(FeatureScope{{url("mailto:*"), url("tel:*"), url("http://*"), url("https://*")}, {}});
  const std::vector<UrlCase> cases = {
      {"https://issues.example.org/new", true}, {"http://127.0.0.1:12346/", true}, {"mailto:dev@example.org", true},
      {"tel:+4912345", true}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"ftp://example.org/", false}, {"smb://host/share", false}, {"", false}, {"https:", false},
  };
  for (const auto& c : cases) {
    const auto r = scope.check_open(c.url);
    EXPECT_EQ(r.ok(), c.admitted) << c.url;
    if (!r.ok()) {
      // check_open words its refusal differently from check, whose text comes from
      // texts::url_not_allowed.
      EXPECT_EQ(r.error(), "Not allowed to open url " + c.url);
    }
  }
}

TEST(UrlScope, SingleAddressAdmitsOnlyItself) {
  // A pattern without wildcards admits only equal text, so neither a shorter address nor an added
  // query passes.
  const UrlScope scope(FeatureScope{{url("https://tracker.example.org/issues/new")}, {}});
  EXPECT_TRUE(scope.admits("https://tracker.example.org/issues/new"));
  EXPECT_FALSE(scope.admits("https://tracker.example.org/"));
  EXPECT_FALSE(scope.admits("https://tracker.example.org/issues/new?x=1"));
}

TEST(UrlScope, EmptyScopeRefusesEveryUrlAndDenialWins) {
  EXPECT_FALSE(UrlScope(FeatureScope{}).admits("https://example.org/"));
  EXPECT_EQ(UrlScope(FeatureScope{}).check("https://example.org/").error(),
            texts::url_not_allowed("https://example.org/"));
  const UrlScope scope(FeatureScope{{url("https://*")}, {url("https://blocked.example/*")}});
  EXPECT_TRUE(scope.admits("https://fine.example/a"));
  // This address matches both the allowance and the denial, and the denial decides.
  EXPECT_FALSE(scope.admits("https://blocked.example/a"));
}

}  // namespace
}  // namespace host::acl
