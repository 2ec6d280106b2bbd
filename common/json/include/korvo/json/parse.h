#pragma once
// Parsing JSON that comes from outside the program (page messages, service
// replies, frames) into a value. Copying, writing out and rendering a value all
// recurse once per level, so a text nested deeper than `kMaxNesting` arrays and
// objects is refused before any value is built.

#include <string_view>

#include <nlohmann/json.hpp>

#include "korvo/result.h"

namespace korvo::json {

inline constexpr int kMaxNesting = 128;

// One JSON text (whitespace around it allowed, nothing else: a NUL byte after
// the value is refused too) as a value; objects keep the last of repeated keys.
// A leading UTF-8 byte-order mark is refused, as a page's JSON.parse refuses it,
// so a text this accepts can be handed to a page as it stands. Errors are the parser's own texts, e.g.
// "parse error at line 1, column 1: syntax error while parsing value - ...";
// one level too many gives
// "parse error at line 1, column 129: nesting deeper than 128 levels".
// `max_nesting` is for callers whose envelope adds levels of its own.
Result<nlohmann::json> parse(std::string_view text, int max_nesting = kMaxNesting);

// Whether `text` is one JSON text by the rules of parse(), with the same error
// texts; builds no value, so a large text costs no more than its own bytes.
Result<void> check(std::string_view text, int max_nesting = kMaxNesting);

// True when arrays and objects in `text` nest deeper than `levels`; reads the
// text once, without recursion, and builds nothing. For callers that answer
// such a text differently from one that is merely malformed.
bool nested_deeper_than(std::string_view text, int levels);

}  // namespace korvo::json
