#pragma once
// The embedded asset set of a program's web front end, and how a request path
// becomes an asset. Assets are stored Brotli-compressed in constant data (see
// tools/embed-assets) and decompressed each time one is served.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace host {

// One stored file: its absolute key ("/index.html") and its compressed bytes.
// Two keys may point at the same bytes when the files were identical.
struct Asset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

// The whole set as the build generated it. `assets` is sorted by key (byte
// order), so a lookup is one binary search with exact comparison.
struct AssetSet {
  std::vector<Asset> assets;
  // "'sha256-<base64>'" of every script asset, in CSP source form.
  std::vector<std::string> script_hashes;
  // HTML key -> hash sources of its inline scripts.
  std::map<std::string, std::vector<std::string>> page_hashes;

  // The asset stored under exactly this key, if any.
  const Asset* find(std::string_view key) const;
};

// What the host answers for one page request.
struct ServedAsset {
  std::string key;        // the asset that was chosen
  std::string mime_type;  // e.g. "text/javascript"
  std::vector<std::uint8_t> body;
};

// Decompresses one stored stream.
korvo::Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> brotli);

// The key chosen for a request path: one trailing "/" removed, percent-decoded,
// then "/" + path, path + ".html", path + "/index.html", and "index.html" tried
// in that order. Empty when not even "/index.html" exists.
std::optional<std::string> resolve_asset_key(const AssetSet& set, std::string_view request_path);

// Content type of an answer: known file signatures first (never for ".svg"),
// then the extension of the key; anything unknown is a page ("text/html").
std::string content_type(std::string_view key, std::span<const std::uint8_t> body);

// Resolves, decompresses and types one request.
korvo::Result<ServedAsset> serve_asset(const AssetSet& set, std::string_view request_path);

}  // namespace host
