#pragma once
// Checking the arguments of admitted commands against their scope: paths for
// the file-system commands, URLs for the opener and HTTP.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/directories.h"
#include "host/acl/glob.h"
#include "host/acl/grants.h"
#include "korvo/result.h"

namespace host::acl {

// The `path` entries of a scope, with their base-directory variables resolved.
// A path is admitted when, canonicalised (symbolic links followed, "." and
// ".." removed), it matches an allowed entry and no denied entry.
class PathScope {
 public:
  // Entries that are not absolute after resolution, that name an unknown
  // variable or a directory this system lacks, or that do not parse, are left
  // out: they admit (or refuse) nothing.
  PathScope(const FeatureScope& scope, const DirectoryResolver& resolve);

  // The canonical path when admitted, else the refusal text. Relative paths,
  // and paths holding a NUL character, are refused.
  korvo::Result<std::filesystem::path> check(std::string_view path) const;
  bool admits(std::string_view path) const { return check(path).ok(); }

 private:
  std::vector<Glob> allow_;
  std::vector<Glob> deny_;
};

// The `url` entries of a scope. `*` matches any run of characters, so
// "https://*" admits every https address. An empty scope admits nothing.
class UrlScope {
 public:
  explicit UrlScope(const FeatureScope& scope);

  bool admits(std::string_view url) const;
  // For the opener: refused as "Not allowed to open url <url>".
  korvo::Result<void> check_open(std::string_view url) const;
  // For HTTP requests.
  korvo::Result<void> check(std::string_view url) const;

 private:
  std::vector<Glob> allow_;
  std::vector<Glob> deny_;
};

}  // namespace host::acl
