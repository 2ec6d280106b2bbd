#pragma once
// UTF-8 validity, as JSON text and file contents require it.

#include <string_view>

namespace korvo::json {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool valid_utf8(std::string_view text);

}  // namespace korvo::json
