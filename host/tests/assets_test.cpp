/*
 * Tests the asset set built for the test app: how request paths map to stored keys, how content
 * types are chosen, serving a stored file, sharing of identical compressed streams, the script
 * hashes and failure on corrupt streams. Every test reads one AssetSet from host_testapp_assets(),
 * built on first use in a function-local static. Bodies are kept compressed in each asset's brotli
 * field, so content is compared only after decompress or serve_asset.
 */
#include "host/assets.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>

#include "host_testapp_assets.h"

namespace {

const host::AssetSet& set() {
  static const host::AssetSet s = host_testapp_assets();
  return s;
}

// Views a string's characters as bytes without copying; the span borrows s's storage.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ResolveCase {
  std::string request;
  std::string key;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, PicksTheAsset) {
  EXPECT_EQ(host::resolve_asset_key(set(), GetParam().request), GetParam().key) << "request " << GetParam().request;
}

// The cases show percent escapes decoded in either hex case ("%6F", "%6f", "%2E"), one trailing
// slash dropped, extensionless paths found as "name.html" or "name/index.html", and anything
// unmatched, such as a different letter case, the bad escape "%zz" or a doubled trailing slash,
// falling back to "/index.html".
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    testing::Values(ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"},
                    ResolveCase{"/icon.svg", "/icon.svg"}, ResolveCase{"/icon.svg/", "/icon.svg"},
                    ResolveCase{"/ic%6Fn.svg", "/icon.svg"}, ResolveCase{"/ic%6fn%2Esvg", "/icon.svg"},
                    ResolveCase{"/Icon.svg", "/index.html"}, ResolveCase{"/frame", "/frame.html"},
                    ResolveCase{"/dir", "/dir/index.html"}, ResolveCase{"/dir/", "/dir/index.html"},
                    ResolveCase{"/create", "/index.html"}, ResolveCase{"/assets/missing.js", "/index.html"},
                    ResolveCase{"/%zz", "/index.html"}, ResolveCase{"/icon.svg//", "/index.html"}));

struct TypeCase {
  std::string key;
  std::string body;
  std::string type;
};

class ContentTypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeTest, FromSignatureThenExtension) {
  const auto& c = GetParam();
  EXPECT_EQ(host::content_type(c.key, bytes(c.body)), c.type) << c.key;
}

// A recognised leading signature decides first, so "/f.bin" with the TrueType header is font/ttf
// and "/p" with the PNG header is image/png; otherwise the extension decides, matched without
// regard to case (".JS"), and an unknown or absent extension gives text/html.
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTypeTest,
    testing::Values(TypeCase{"/index.html", "<!doctype html>", "text/html"},
                    TypeCase{"/assets/index-VvlWp4NH.js", "export {}", "text/javascript"},
                    TypeCase{"/a.css", "body{}", "text/css"}, TypeCase{"/a.svg", "<svg/>", "image/svg+xml"},
                    // An SVG is never sniffed, whatever its first bytes.
                    TypeCase{"/a.svg", std::string("\0\1\0\0", 4), "image/svg+xml"},
                    TypeCase{"/f.ttf", std::string("\0\1\0\0abc", 7), "font/ttf"},
                    TypeCase{"/f.bin", std::string("\0\1\0\0abc", 7), "font/ttf"},
                    TypeCase{"/f.woff2", "wOF2....", "font/woff2"},
                    TypeCase{"/p", "\x89PNG\r\n\x1a\n....", "image/png"},
                    TypeCase{"/create", "<html>", "text/html"}, TypeCase{"/x.unknown", "hello", "text/html"},
                    TypeCase{"/x.JS", "x", "text/javascript"}));

// The served body must equal the source file under HOST_TESTAPP_WEB byte for byte, proving the
// compressed copy decompresses to the original.
TEST(Assets, ServesDecompressedFileWithType) {
  auto served = host::serve_asset(set(), "/app.js");
  ASSERT_TRUE(served) << served.error();
  std::ifstream in(std::string(HOST_TESTAPP_WEB) + "/app.js", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(std::string(served->body.begin(), served->body.end()), file.str());
  EXPECT_EQ(served->mime_type, "text/javascript");
  EXPECT_EQ(served->key, "/app.js");
}

// Equal data pointers show that two keys with identical content share one stored stream, while
// different content gets its own.
TEST(Assets, IdenticalFilesShareOneStream) {
  auto* a = set().find("/icon.svg");
  auto* b = set().find("/icon-copy.svg");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->brotli.data(), b->brotli.data());
  EXPECT_NE(set().find("/app.js")->brotli.data(), a->brotli.data());
}

// Recomputes each ".js" asset's hash: SHA-256 of the decompressed body, Base64 from
// EVP_EncodeBlock, wrapped as a CSP source. The 32-byte digest encodes to 44 characters, and
// "'sha256-" plus the closing quote add 9, giving the 53 checked below; b64 holds the 44 plus the
// terminating zero.
TEST(Assets, ScriptHashesAreSha256OfEveryScript) {
  std::vector<std::string> expected;
  for (const auto& a : set().assets) {
    if (!a.key.ends_with(".js")) continue;
    auto body = host::decompress(a.brotli);
    ASSERT_TRUE(body);
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(body->data(), body->size(), md);
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, md, sizeof md);
    expected.push_back("'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'");
  }
  EXPECT_EQ(expected.size(), 4u);  // app.js, events.js, frame.js, host.js
  EXPECT_EQ(set().script_hashes, expected);
  for (const auto& h : set().script_hashes) EXPECT_EQ(h.size(), 53u);
  // The page's one inline script has its own hash; a page without one has none.
  EXPECT_EQ(set().page_hashes.at("/index.html").size(), 1u);
  EXPECT_TRUE(set().page_hashes.at("/dir/index.html").empty());
}

// Half of a valid stream and bytes that were never compressed must both give a failed result.
TEST(Assets, CorruptStreamsFail) {
  auto stored = set().find("/app.js")->brotli;
  EXPECT_FALSE(host::decompress(stored.subspan(0, stored.size() / 2)));
  EXPECT_FALSE(host::decompress(bytes("not brotli at all")));
}

}  // namespace
