#include "fs_ops.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common.h"

namespace host::plugins::detail {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

korvo::Error failed(const char* what, std::string_view path, const std::string& cause) {
  return korvo::error(std::string("failed to ") + what + " `" + std::string(path) + "`: " + cause);
}

korvo::Result<std::string> slurp(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  std::error_code ec;
  if (fs::is_directory(*p, ec)) return failed("read file", path, "it is a directory");
  std::ifstream in(*p, std::ios::binary);
  if (!in) return failed("read file", path, std::error_code(errno, std::generic_category()).message());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return failed("read file", path, "read error");
  return bytes;
}

}  // namespace

korvo::Result<json> fs_exists(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  std::error_code ec;
  return json(fs::exists(*p, ec));
}

korvo::Result<json> fs_read_file(const acl::PathScope& scope, std::string_view path) {
  auto bytes = slurp(scope, path);
  if (!bytes) return korvo::error(bytes.error());
  return to_byte_list(*bytes);
}

korvo::Result<json> fs_read_text_file(const acl::PathScope& scope, std::string_view path) {
  auto bytes = slurp(scope, path);
  if (!bytes) return korvo::error(bytes.error());
  return json(std::move(*bytes));
}

korvo::Result<json> fs_mkdir(const acl::PathScope& scope, std::string_view path, bool recursive) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  std::error_code ec;
  if (recursive) {
    fs::create_directories(*p, ec);
  } else if (!fs::create_directory(*p, ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  if (ec) return failed("create directory", path, ec.message());
  return json(nullptr);
}

korvo::Result<json> fs_read_dir(const acl::PathScope& scope, std::string_view path) {
  auto p = scope.check(path);
  if (!p) return korvo::error(p.error());
  std::error_code ec;
  fs::directory_iterator it(*p, ec);
  if (ec) return failed("read directory", path, ec.message());
  std::vector<json> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    const auto status = it->symlink_status(type_ec);
    const bool link = fs::is_symlink(status);
    const auto target = link ? it->status(type_ec) : status;
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", fs::is_directory(target)},
                       {"isFile", fs::is_regular_file(target)},
                       {"isSymlink", link}});
  }
  if (ec) return failed("read directory", path, ec.message());
  std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
  return json(std::move(entries));
}

}  // namespace host::plugins::detail
