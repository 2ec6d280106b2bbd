#pragma once
// The file-system commands' work, each inside a path scope: the path is
// canonicalised first (symbolic links followed, "." and ".." removed), checked
// against the scope, and only the canonical path is touched.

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

}  // namespace host::plugins::detail
