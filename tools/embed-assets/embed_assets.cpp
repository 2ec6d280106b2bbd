// embed-assets <folder> <out-dir> <name>
//
// Writes <out-dir>/<name>.h and <out-dir>/<name>.cpp: a function
// `host::AssetSet <name>()` over every file below <folder>. Each distinct file
// content is Brotli-compressed once into <out-dir>/<name>_<n>.br and linked in
// with .incbin, so large assets cost no compile time. Script assets get their
// SHA-256 in CSP source form; HTML assets the hashes of their inline scripts.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Skips the write when the file already holds exactly these bytes, so an unchanged output keeps
// its timestamp; returns whether the stream stayed good after writing.
bool write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return true;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return bool(out);
}

std::string sha256_raw(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return std::string(reinterpret_cast<char*>(md), sizeof md);
}

std::string csp_hash(const std::string& data) {
  std::string digest = sha256_raw(data);
  // Base64 of 32 bytes is 44 characters, so this zeroed 64-byte buffer holds them and the
  // terminator EVP_EncodeBlock adds; the result reads 'sha256-<base64>' with the single quotes a
  // CSP source list needs.
  unsigned char b64[64] = {};
  EVP_EncodeBlock(b64, reinterpret_cast<const unsigned char*>(digest.data()), int(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

std::string brotli(const std::string& data) {
  // Inputs over 4 MiB (4u << 20 = 4,194,304 bytes) get quality 9 rather than the maximum, which
  // keeps very large assets from taking long to compress.
  int quality = data.size() > (4u << 20) ? 9 : BROTLI_MAX_QUALITY;
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  // BrotliEncoderCompress has replaced size with the number of bytes it actually wrote, so this
  // trims the buffer to the output.
  out.resize(size);
  return out;
}

// A C++ string literal; octal escapes so no following character can extend them.
std::string cpp_literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::vector<std::string> inline_script_hashes(const std::string& html) {
  // Matches each <script ...> ... </script> pair in any case, lazily up to the first closing tag;
  // group 1 is the attributes, group 2 the body. Tags with src and empty bodies add nothing, so
  // there is one hash per non-empty inline script, in document order.
  static const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script\s*>)", std::regex::icase);
  static const std::regex has_src(R"(\bsrc\s*=)", std::regex::icase);
  std::vector<std::string> hashes;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), script); it != std::sregex_iterator(); ++it) {
    if (std::regex_search((*it)[1].str(), has_src)) continue;
    std::string body = (*it)[2].str();
    if (!body.empty()) hashes.push_back(csp_hash(body));
  }
  return hashes;
}

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2; a missing folder or any exception thrown below exits with
  // 1.
  if (argc != 4) {
    std::cerr << "usage: embed-assets <folder> <out-dir> <name>\n";
    return 2;
  }
  fs::path root = argv[1], out_dir = argv[2];
  std::string name = argv[3];
  if (!fs::is_directory(root)) {
    std::cerr << "embed-assets: " << root << " is not a folder\n";
    return 1;
  }
  try {
    fs::create_directories(out_dir);
    // Keys are the path below root with forward slashes and a leading "/", e.g. "/js/app.js"; the
    // map orders them bytewise, so entries and blob numbers come out the same whatever order the
    // directory walk yields.
    std::map<std::string, fs::path> files;  // key -> file, in byte order of keys
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      files["/" + fs::relative(e.path(), root).generic_string()] = e.path();
    }
    std::map<std::string, size_t> blob_of_digest;
    std::vector<size_t> blob_sizes;
    std::vector<std::pair<std::string, size_t>> entries;  // key -> blob
    std::vector<std::string> script_hashes;
    std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;
    for (const auto& [key, path] : files) {
      std::string data = read_file(path);
      std::string digest = sha256_raw(data);
      // emplace inserts only for a new digest, so two files with identical bytes, e.g. /a.js and
      // /b/a.js, share one index and are compressed and written once.
      auto [it, fresh] = blob_of_digest.emplace(digest, blob_sizes.size());
      if (fresh) {
        std::string packed = brotli(data);
        write_if_changed(out_dir / (name + "_" + std::to_string(it->second) + ".br"), packed);
        blob_sizes.push_back(packed.size());
      }
      entries.emplace_back(key, it->second);
      if (ends_with(key, ".js") || ends_with(key, ".mjs")) script_hashes.push_back(csp_hash(data));
      if (ends_with(key, ".html")) page_hashes.emplace_back(key, inline_script_hashes(data));
    }

    std::ostringstream h;
    h << "#pragma once\n// Generated by embed-assets from " << root.generic_string() << ".\n"
      << "#include \"host/assets.h\"\n\nhost::AssetSet " << name << "();\n";
    write_if_changed(out_dir / (name + ".h"), h.str());

    std::ostringstream c;
    c << "// Generated by embed-assets from " << root.generic_string() << ".\n#include \"" << name << ".h\"\n\n";
    // Each blob becomes an assembler block placing the .br file's bytes in .rodata under a global
    // symbol, plus an extern "C" declaration of that name; the absolute path lets the assembler
    // find the file from any working directory.
    for (size_t i = 0; i < blob_sizes.size(); ++i) {
      std::string sym = "korvo_asset_" + name + "_" + std::to_string(i);
      std::string file = (fs::absolute(out_dir) / (name + "_" + std::to_string(i) + ".br")).generic_string();
      // A quote, backslash or newline would end or break the string inside the asm literal, so
      // such a path is refused.
      if (file.find_first_of("\"\\\n") != std::string::npos) throw std::runtime_error("unusable output path " + file);
      c << "__asm__(\".section .rodata\\n.balign 16\\n.global " << sym << "\\n" << sym << ":\\n.incbin \\\"" << file
        << "\\\"\\n.previous\\n\");\n";
      // The declared length is at least 1 because a zero-length array is ill-formed in C++.
      c << "extern \"C\" const unsigned char " << sym << "[" << std::max<size_t>(blob_sizes[i], 1) << "];\n";
    }
    c << "\nhost::AssetSet " << name << "() {\n  host::AssetSet set;\n  set.assets = {\n";
    for (const auto& [key, blob] : entries)
      c << "      {" << cpp_literal(key) << ", {korvo_asset_" << name << "_" << blob << ", " << blob_sizes[blob]
        << "}},\n";
    c << "  };\n  set.script_hashes = {\n";
    for (const auto& s : script_hashes) c << "      " << cpp_literal(s) << ",\n";
    c << "  };\n";
    // Every HTML asset gets an assignment, an empty list when it has no inline scripts.
    for (const auto& [key, hashes] : page_hashes) {
      c << "  set.page_hashes[" << cpp_literal(key) << "] = {";
      for (const auto& s : hashes) c << cpp_literal(s) << ", ";
      c << "};\n";
    }
    c << "  return set;\n}\n";
    // Always rewritten so the object is rebuilt whenever a blob changed.
    std::ofstream(out_dir / (name + ".cpp"), std::ios::trunc) << c.str();
  } catch (const std::exception& e) {
    std::cerr << "embed-assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
