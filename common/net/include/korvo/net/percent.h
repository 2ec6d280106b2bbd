#pragma once
// Percent-encoding of the texts a caller puts into a URL.

#include <string>
#include <string_view>

namespace korvo::net {

// Encodes `text` so that it stays one path segment: every byte but letters,
// digits, "-", ".", "_" and "~" becomes "%XX" (upper-case hex). A segment that is
// exactly "." or ".." is encoded whole ("%2E", "%2E%2E"), so that it never moves the path.
std::string encode_path_segment(std::string_view text);

// Encodes `text` so that it stays one query value; same set as a path segment,
// so "&", "=", "#", "+" and blanks are all encoded.
std::string encode_query_value(std::string_view text);

}  // namespace korvo::net
