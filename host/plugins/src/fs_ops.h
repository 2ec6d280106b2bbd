#pragma once
// The file-system commands' work, each inside a path scope: the path is
// canonicalised first (symbolic links followed, "." and ".." removed), checked
// against the scope, and only the canonical path is touched: it is opened (or
// made) one component at a time following no symbolic link, so a link that
// was dangling at the check, or appeared since, leads nowhere.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host/acl/scope.h"
#include "korvo/result.h"

namespace host::plugins::detail {

korvo::Result<nlohmann::json> fs_exists(const acl::PathScope& scope, std::string_view path);
// The bytes as a list of numbers.
korvo::Result<nlohmann::json> fs_read_file(const acl::PathScope& scope, std::string_view path);
korvo::Result<nlohmann::json> fs_read_text_file(const acl::PathScope& scope, std::string_view path);
korvo::Result<nlohmann::json> fs_mkdir(const acl::PathScope& scope, std::string_view path, bool recursive);
// [{name, isDirectory, isFile, isSymlink}], sorted by name.
korvo::Result<nlohmann::json> fs_read_dir(const acl::PathScope& scope, std::string_view path);

// The steps after the check, on a path the scope admitted (`shown` is the
// path as the page gave it, for messages).
korvo::Result<std::string> read_checked_file(const std::filesystem::path& checked, std::string_view shown);
korvo::Result<void> make_checked_directory(const std::filesystem::path& checked, bool recursive,
                                           std::string_view shown);

}  // namespace host::plugins::detail
