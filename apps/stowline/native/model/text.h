#pragma once
// User-facing texts are kept as patterns with "{}" where a value goes, so that each one
// reads as a single line next to its command.

#include <initializer_list>
#include <string>
#include <string_view>

namespace stowline {

// `pattern` with each "{}" replaced by the next of `values`, in order. Surplus "{}" stay
// as they are; surplus values are not used.
//   fill("Installing package {}... ({}%)", {"a", "40"}) == "Installing package a... (40%)"
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace stowline
