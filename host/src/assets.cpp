// Asset lookup, request-path resolution, content types and decompression.
#include "host/assets.h"

#include "korvo/url/url.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace host {

// Binary search with lower_bound, so assets must be sorted by key in ascending order. The result
// is the exact match or nullptr, a pointer into the set's own vector.
const Asset* AssetSet::find(std::string_view key) const {
  auto it = std::lower_bound(assets.begin(), assets.end(), key,
                             [](const Asset& a, std::string_view k) { return a.key < k; });
  if (it == assets.end() || it->key != key) return nullptr;
  return &*it;
}

// Feeds the whole input at once and drains output through a 64 KiB buffer, looping while the
// decoder reports that it needs more output. Since no further input exists, a final
// NEEDS_MORE_INPUT means the stream ended early, and an empty span gives that error too. Once the
// decoder instance has been created, it is destroyed on every path before returning.
korvo::Result<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> brotli) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return korvo::error("out of memory");
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 65536> buf;
  size_t avail_in = brotli.size();
  const std::uint8_t* next_in = brotli.data();
  BrotliDecoderResult r;
  do {
    size_t avail_out = buf.size();
    std::uint8_t* next_out = buf.data();
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // next_out has moved past the bytes written in this round, so [buf.data(), next_out) is
    // exactly the new output.
    out.insert(out.end(), buf.data(), next_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  std::string err;
  if (r != BROTLI_DECODER_RESULT_SUCCESS)
    err = r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT ? "truncated Brotli stream"
                                                      : BrotliDecoderErrorString(BrotliDecoderGetErrorCode(st));
  BrotliDecoderDestroyInstance(st);
  if (!err.empty()) return korvo::error("cannot decompress asset: " + err);
  return out;
}

namespace {

// The size check comes before memcmp, so a body shorter than at plus the signature is never read
// out of range.
bool starts_with_bytes(std::span<const std::uint8_t> b, std::string_view sig, size_t at = 0) {
  return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

}  // namespace

// Drops one trailing slash, percent-decodes, strips a leading slash, then tries four keys in
// order. For "/docs/" the candidates are "/docs", "/docs.html", "/docs/index.html" and
// "/index.html". "" and "/" both become index.html. An unmatched path falls back to /index.html,
// so nullopt means that key is missing too.
std::optional<std::string> resolve_asset_key(const AssetSet& set, std::string_view request_path) {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = korvo::url::percent_decode(p);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  for (std::string key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")})
    if (set.find(key)) return key;
  return std::nullopt;
}

// Lowercases the extension (for "logo.PNG" it is png) and, except for svg, tries magic bytes
// first. A signature at a nonzero offset also needs "RIFF" at the start, which is how WEBP at
// offset 8 is matched. Next comes the extension table. A key with no dot, or an unknown extension,
// ends as text/html.
std::string content_type(std::string_view key, std::span<const std::uint8_t> body) {
  auto dot = key.rfind('.');
  std::string ext = dot == std::string_view::npos ? std::string() : std::string(key.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext != "svg") {
    struct Signature {
      std::string_view bytes;
      size_t at;
      const char* type;
    };
    static constexpr Signature signatures[] = {
        {std::string_view("\x00\x01\x00\x00", 4), 0, "font/ttf"},
        {"true", 0, "font/ttf"},
        {"OTTO", 0, "font/otf"},
        {"wOFF", 0, "font/woff"},
        {"wOF2", 0, "font/woff2"},
        {"\x89PNG\r\n\x1a\n", 0, "image/png"},
        {"\xFF\xD8\xFF", 0, "image/jpeg"},
        {"GIF87a", 0, "image/gif"},
        {"GIF89a", 0, "image/gif"},
        {"WEBP", 8, "image/webp"},
        {std::string_view("\x00" "asm", 4), 0, "application/wasm"},
        {"%PDF-", 0, "application/pdf"},
    };
    for (const auto& s : signatures)
      if (starts_with_bytes(body, s.bytes, s.at) && (s.at == 0 || starts_with_bytes(body, "RIFF")))
        return s.type;
  }
  static constexpr std::pair<std::string_view, const char*> by_extension[] = {
      {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},          {"svg", "image/svg+xml"},
      {"json", "application/json"}, {"txt", "text/plain"},        {"png", "image/png"},
      {"ico", "image/vnd.microsoft.icon"}, {"woff2", "font/woff2"}, {"ttf", "font/ttf"},
  };
  for (const auto& [e, type] : by_extension)
    if (ext == e) return type;
  return "text/html";
}

// Resolves the key, decompresses its body, then picks the type from both. find cannot return null
// here because resolve_asset_key has just found the same key.
korvo::Result<ServedAsset> serve_asset(const AssetSet& set, std::string_view request_path) {
  auto key = resolve_asset_key(set, request_path);
  if (!key) return korvo::error("asset not found: " + std::string(request_path));
  auto body = decompress(set.find(*key)->brotli);
  // Passes decompress's error through unchanged.
  if (!body) return korvo::error(std::move(body).take_error());
  ServedAsset out;
  out.mime_type = content_type(*key, *body);
  out.key = std::move(*key);
  out.body = std::move(body).value();
  return out;
}

}  // namespace host
