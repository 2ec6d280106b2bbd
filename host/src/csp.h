#pragma once
// The Content-Security-Policy header the host sends with an HTML page.

#include <string>
#include <string_view>
#include <vector>

namespace host::detail {

// `policy` with `sources` added to its script-src directive. Without a
// script-src the new directive starts from default-src's sources, so what
// the policy allowed before stays allowed.
std::string add_script_sources(std::string_view policy, const std::vector<std::string>& sources);

}  // namespace host::detail
