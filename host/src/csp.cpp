/*
 * Splits a Content-Security-Policy text on semicolons into directives, trims spaces and tabs from
 * each and drops empty ones. It then appends the given sources to script-src, or adds a script-src
 * seeded from default-src's sources, and joins the directives again with "; ".
 */
#include "csp.h"

namespace host::detail {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view directive_name(std::string_view d) { return d.substr(0, d.find_first_of(" \t")); }

}  // namespace

std::string add_script_sources(std::string_view policy, const std::vector<std::string>& sources) {
  // With no sources the policy comes back unchanged, spacing and empty directives included;
  // otherwise it is normalised.
  if (sources.empty()) return std::string(policy);
  std::vector<std::string> directives;
  // `start <= size` lets the piece after the last semicolon be read; a trailing ";" yields an
  // empty piece that is dropped.
  for (size_t start = 0; start <= policy.size();) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    auto d = trim(policy.substr(start, end - start));
    if (!d.empty()) directives.emplace_back(d);
    start = end + 1;
  }
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  bool found = false;
  std::string default_sources;
  for (auto& d : directives) {
    auto name = directive_name(d);
    if (name == "script-src") {
      // Each script-src directive gets the sources, if the policy repeats it.
      d += extra;
      found = true;
    } else if (name == "default-src") {
      default_sources = std::string(trim(std::string_view(d).substr(name.size())));
    }
  }
  // Example: "default-src 'self'; img-src *" with source 'x' gives "default-src 'self'; img-src *;
  // script-src 'self' 'x'".
  if (!found) directives.push_back("script-src" + (default_sources.empty() ? "" : " " + default_sources) + extra);
  std::string out;
  for (const auto& d : directives) out += (out.empty() ? "" : "; ") + d;
  return out;
}

}  // namespace host::detail
