#pragma once
// URLs as trace lines show them.

#include <string>
#include <string_view>

namespace stowline {

// The text unchanged, except that a non-empty password in the user-info part of
// "scheme://user:password@host..." is written as "***".
std::string hide_url_password(std::string_view url);

}  // namespace stowline
