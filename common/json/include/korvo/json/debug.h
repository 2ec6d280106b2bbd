#pragma once
// Debug renderings for trace lines: how a service reply or a list of texts is shown
// in a log line. Not JSON text.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvo::json {

// Null, Bool(true), Number(5), Number(1.5), String("a"), Array [..], Object {"k": ..}
// (object keys in ascending byte order).
std::string debug_text(const nlohmann::json& value);

// ["a", "b"]; an empty list is [].
std::string debug_text(const std::vector<std::string>& items);

// A text in double quotes with the quotation mark, the backslash and control
// characters escaped by a backslash ("\n", "\t", "\r", "\0", "\u{1b}").
std::string debug_quote(std::string_view text);

}  // namespace korvo::json
