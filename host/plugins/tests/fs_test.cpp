// The file-system commands inside the scope a program grants: the
// application's five directories, less the web view's data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fs_ops.h"

namespace host::plugins::detail {
namespace {

namespace fs = std::filesystem;

class PluginsFs : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary home, which TearDown removes whole.
  void SetUp() override {
    char tmpl[] = "/tmp/plugins-fs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    acl::DirectoryEnvironment env;
    // getenv never answers, so the directories derive from env.home alone and not from the
    // machine's XDG variables.
    env.getenv = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    env.home = home_;
    data_ = home_ / ".local/share/org.test.app";
    fs::create_directories(data_ / "EBWebView");
    fs::create_directories(home_ / "secret");
    write(data_ / "notes.txt", "hello\n");
    write(data_ / "EBWebView/cookies", "c");
    write(home_ / "secret/key", "k");
    // This link sits inside the scope but points to "secret", which is outside it.
    fs::create_symlink(home_ / "secret", data_ / "link-out");
    acl::FeatureScope scope;
    // Each of the five directories is allowed both itself and everything below it.
    for (std::string v : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
      scope.allow.push_back({{"path", v}});
      scope.allow.push_back({{"path", v + "/**"}});
    }
    scope.deny.push_back({{"path", "$APPLOCALDATA/EBWebView/**"}});
    scope_.emplace(scope, acl::xdg_directories("org.test.app", env));
  }
  void TearDown() override { fs::remove_all(home_); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  fs::path home_, data_;
  std::optional<acl::PathScope> scope_;
};

// A path inside the scope answers true or false, and a missing file or an unmade directory is
// false rather than an error. A path outside the scope is refused with exactly "Path not allowed
// by scope: " followed by the path. A ".." that stays inside is admitted, while an escape through
// ".." or through link-out is refused.
TEST_F(PluginsFs, ExistsAdmitsTheScopeOnly) {
  const std::string d = data_.string();
  const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
      {d, true},
      {d + "/notes.txt", true},
      {d + "/missing.txt", false},
      {d + "/EBWebView/cookies", std::nullopt},           // denied entry
      {d + "/../org.test.app/notes.txt", true},           // ".." that stays inside
      {d + "/../../../secret/key", std::nullopt},         // ".." escape
      {d + "/link-out/key", std::nullopt},                // symbolic link out of the scope
      {home_.string() + "/secret/key", std::nullopt},
      {"notes.txt", std::nullopt},                         // relative
      {(home_ / ".config/org.test.app").string(), false},  // in scope, not made yet
  };
  for (const auto& [path, expected] : cases) {
    const auto r = fs_exists(*scope_, path);
    if (expected) {
      ASSERT_TRUE(r.ok()) << path << ": " << r.error();
      EXPECT_EQ(*r, *expected) << path;
    } else {
      ASSERT_FALSE(r.ok()) << path;
      EXPECT_EQ(r.error(), "Path not allowed by scope: " + path);
    }
  }
}

TEST_F(PluginsFs, ReadsFilesAndDirectories) {
  auto text = fs_read_text_file(*scope_, (data_ / "notes.txt").string());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "hello\n");
  auto bytes = fs_read_file(*scope_, (data_ / "notes.txt").string());
  ASSERT_TRUE(bytes.ok());
  // read_file returns the bytes as a JSON list of numbers.
  EXPECT_EQ(*bytes, nlohmann::json({'h', 'e', 'l', 'l', 'o', '\n'}));
  auto dir = fs_read_dir(*scope_, data_.string());
  ASSERT_TRUE(dir.ok()) << dir.error();
  // Exactly three entries, expected in this order: EBWebView, link-out and notes.txt. A link is
  // reported as a symlink and is not followed.
  ASSERT_EQ(dir->size(), 3u);
  EXPECT_EQ((*dir)[0], nlohmann::json({{"name", "EBWebView"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}));
  EXPECT_EQ((*dir)[1]["name"], "link-out");
  EXPECT_EQ((*dir)[1]["isSymlink"], true);
  EXPECT_EQ((*dir)[2]["name"], "notes.txt");

  EXPECT_FALSE(fs_read_text_file(*scope_, (data_ / "EBWebView/cookies").string()).ok());
  EXPECT_FALSE(fs_read_file(*scope_, (data_ / "link-out/key").string()).ok());
  auto missing = fs_read_text_file(*scope_, (data_ / "missing").string());
  ASSERT_FALSE(missing.ok());
  // Only the prefix is checked; the system's reason follows it.
  EXPECT_TRUE(missing.error().starts_with("failed to read file `" + (data_ / "missing").string() + "`: ")) << missing.error();
}

// A recursive mkdir creates missing parents and accepts a directory that already exists. A
// non-recursive mkdir on an existing directory fails.
TEST_F(PluginsFs, MakesDirectoriesInsideTheScopeOnly) {
  const auto cache = home_ / ".cache/org.test.app";
  ASSERT_TRUE(fs_mkdir(*scope_, cache.string(), true).ok());
  EXPECT_TRUE(fs::is_directory(cache));
  ASSERT_TRUE(fs_mkdir(*scope_, (cache / "a").string(), false).ok());
  auto again = fs_mkdir(*scope_, (cache / "a").string(), false);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(fs_mkdir(*scope_, (cache / "a").string(), true).ok());  // recursive: already there is fine

  // Out of scope, denied, a ".." escape and through a link: each one fails, and the checks below
  // confirm nothing was created.
  for (auto p : {home_ / "outside", data_ / "EBWebView/new", data_ / "../evil", data_ / "link-out/new"}) {
    auto r = fs_mkdir(*scope_, p.string(), true);
    EXPECT_FALSE(r.ok()) << p;
  }
  EXPECT_FALSE(fs::exists(home_ / "outside"));
  EXPECT_FALSE(fs::exists(home_ / ".local/share/evil"));
  EXPECT_FALSE(fs::exists(home_ / "secret/new"));
}

// No symbolic link is followed, so neither target is ever created. A plain mkdir on the dangling
// link itself fails with "File exists", because the name is already taken by the link.
TEST_F(PluginsFs, DanglingLinksLeadNowhere) {
  // Links inside the scope to places outside it that do not exist (yet).
  fs::create_symlink(home_ / "later", data_ / "dangling");
  fs::create_symlink(home_ / "later-dir", data_ / "dangling-dir");
  const std::string d = data_.string();
  struct Case {
    const char* op;
    std::string path;
    std::string cause;
  };
  const Case cases[] = {
      {"read", d + "/dangling", "it is a symbolic link"},
      {"read_dir", d + "/dangling-dir", "it is a symbolic link"},
      {"mkdir", d + "/dangling", "File exists"},
      {"mkdir -p", d + "/dangling", "it is a symbolic link"},
      {"mkdir -p", d + "/dangling-dir/sub", "it is a symbolic link"},
      {"mkdir", d + "/dangling-dir/sub", "it is a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.path);
    const std::string op = c.op;
    korvo::Result<nlohmann::json> r = op == "read"       ? fs_read_text_file(*scope_, c.path)
                                      : op == "read_dir" ? fs_read_dir(*scope_, c.path)
                                                         : fs_mkdir(*scope_, c.path, op == "mkdir -p");
    ASSERT_FALSE(r.ok());
    // Each error has to end with the backquoted path followed by the expected cause.
    EXPECT_TRUE(r.error().ends_with("`" + c.path + "`: " + c.cause)) << r.error();
    EXPECT_FALSE(fs::exists(home_ / "later"));
    EXPECT_FALSE(fs::exists(home_ / "later-dir"));
  }
}

// The check happens before the swap and the open happens after it, so the open must refuse the
// link instead of following it. The name given to read_checked_file and make_checked_directory is
// the one shown in the error.
TEST_F(PluginsFs, WhatIsCheckedIsWhatIsOpened) {
  // A folder the scope admitted is replaced by a link out of the scope before
  // the file in it is read or a folder made in it.
  fs::create_directories(data_ / "swap");
  write(data_ / "swap/notes.txt", "inside");
  write(home_ / "secret/notes.txt", "outside");
  auto file = scope_->check((data_ / "swap/notes.txt").string());
  auto folder = scope_->check((data_ / "swap/new").string());
  ASSERT_TRUE(file && folder);
  fs::remove_all(data_ / "swap");
  fs::create_symlink(home_ / "secret", data_ / "swap");
  auto read = read_checked_file(*file, "notes");
  ASSERT_FALSE(read.ok()) << *read;
  EXPECT_EQ(read.error(), "failed to read file `notes`: it is a symbolic link");
  for (bool recursive : {false, true}) {
    auto made = make_checked_directory(*folder, recursive, "new");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "failed to create directory `new`: it is a symbolic link");
  }
  EXPECT_FALSE(fs::exists(home_ / "secret/new"));
}

}  // namespace
}  // namespace host::plugins::detail
