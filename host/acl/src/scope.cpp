/*
 * Turns a feature's JSON scope entries into allow and deny glob lists, then checks filesystem
 * paths and URLs against them. A path entry either starts with "$NAME", a base directory that the
 * caller's DirectoryResolver maps to an absolute folder, or is itself absolute. URL entries are
 * parsed as written. Any entry that cannot become a Glob is dropped without an error. A text is
 * admitted only when some allow pattern matches it and no deny pattern does, so an empty allow
 * list refuses everything; paths are put into canonical form before matching.
 */
#include "host/acl/scope.h"

#include <algorithm>

#include "host/acl/texts.h"

namespace host::acl {

namespace fs = std::filesystem;

namespace {

// Symbolic links of the existing part followed, the rest normalised, no
// trailing "/". Empty when it cannot be done.
fs::path canonical_form(const fs::path& p) {
  std::error_code ec;
  // weakly_canonical follows symbolic links for the part of the path that exists and keeps the
  // rest. Any error yields an empty path, which every caller treats as failure.
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return {};
  c = c.lexically_normal();
  std::string s = c.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

// "$VAR/rest" with the variable's folder in canonical form, escaped so that
// only "rest" carries pattern syntax; absolute patterns stay as they are.
std::optional<Glob> path_pattern(const nlohmann::json& entry, const DirectoryResolver& resolve) {
  if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) return std::nullopt;
  const std::string text = entry["path"].get<std::string>();
  std::string pattern;
  if (text.starts_with("$")) {
    const auto slash = text.find('/');
    const auto dir = base_directory(std::string_view(text).substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (!dir) return std::nullopt;
    // A missing resolver, an unresolved directory or a relative folder each drop the entry instead
    // of matching relative to the working directory.
    const auto folder = resolve ? resolve(*dir) : std::nullopt;
    if (!folder || !folder->is_absolute()) return std::nullopt;
    const fs::path base = canonical_form(*folder);
    if (base.empty()) return std::nullopt;
    // Escaping makes glob characters inside the real folder name match literally, so only the text
    // after the slash acts as a pattern.
    pattern = Glob::escape(base.string());
    if (slash != std::string::npos) {
      if (pattern.size() > 1) pattern += "/";  // the root needs no second "/"
      pattern += text.substr(slash + 1);
    }
  } else if (text.starts_with("/")) {
    pattern = text;
  } else {
    // Relative path entries are rejected.
    return std::nullopt;
  }
  auto glob = Glob::parse(pattern, Glob::Mode::path);
  if (!glob) return std::nullopt;
  return std::move(glob).value();
}

std::optional<Glob> url_pattern(const nlohmann::json& entry) {
  if (!entry.is_object() || !entry.contains("url") || !entry["url"].is_string()) return std::nullopt;
  auto glob = Glob::parse(entry["url"].get<std::string>());
  if (!glob) return std::nullopt;
  return std::move(glob).value();
}

// Keeps the entries that make turns into a Glob, in their original order, and silently skips the
// rest.
template <typename Make>
std::vector<Glob> patterns(const std::vector<nlohmann::json>& entries, Make make) {
  std::vector<Glob> out;
  for (const auto& e : entries) {
    if (auto g = make(e)) out.push_back(std::move(*g));
  }
  return out;
}

bool admitted(const std::vector<Glob>& allow, const std::vector<Glob>& deny, std::string_view text) {
  const auto hit = [&](const Glob& g) { return g.matches(text); };
  return std::any_of(allow.begin(), allow.end(), hit) && std::none_of(deny.begin(), deny.end(), hit);
}

}  // namespace

PathScope::PathScope(const FeatureScope& scope, const DirectoryResolver& resolve) {
  const auto make = [&](const nlohmann::json& e) { return path_pattern(e, resolve); };
  allow_ = patterns(scope.allow, make);
  deny_ = patterns(scope.deny, make);
}

korvo::Result<fs::path> PathScope::check(std::string_view path) const {
  const auto refused = [&] { return korvo::error(texts::path_not_allowed(path)); };
  // Empty, relative or NUL-containing input is refused before any filesystem call.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return refused();
  const fs::path canonical = canonical_form(fs::path(path));
  // Matching runs on the canonical form, so ".." and symbolic links in the existing prefix are
  // resolved first; for example "/data/app/../etc" is tested as "/data/etc".
  if (canonical.empty() || !admitted(allow_, deny_, canonical.string())) return refused();
  // The caller gets back the canonical path that was matched, not the text it passed in.
  return canonical;
}

UrlScope::UrlScope(const FeatureScope& scope) {
  allow_ = patterns(scope.allow, url_pattern);
  deny_ = patterns(scope.deny, url_pattern);
}

bool UrlScope::admits(std::string_view url) const { return admitted(allow_, deny_, url); }

// Differs from check only in the error text it reports.
korvo::Result<void> UrlScope::check_open(std::string_view url) const {
  if (!admits(url)) return korvo::error(texts::url_not_allowed_to_open(url));
  return {};
}

korvo::Result<void> UrlScope::check(std::string_view url) const {
  if (!admits(url)) return korvo::error(texts::url_not_allowed(url));
  return {};
}

}  // namespace host::acl
