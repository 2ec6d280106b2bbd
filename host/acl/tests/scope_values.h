#pragma once
// Scope entries as the grant tables write them, for the capability tests.

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace host::acl::test {

inline nlohmann::json path(std::string p) { return {{"path", std::move(p)}}; }
inline nlohmann::json url(std::string u) { return {{"url", std::move(u)}}; }

}  // namespace host::acl::test
