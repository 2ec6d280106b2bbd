#include "model/url_trace.h"

namespace stowline {

std::string hide_url_password(std::string_view url) {
  std::string out(url);
  std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return out;
  std::size_t authority = scheme_end + 3;
  std::size_t authority_end = url.find_first_of("/?#\\", authority);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::size_t at = url.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at == std::string_view::npos || at < authority) return out;
  std::size_t colon = url.find(':', authority);
  if (colon == std::string_view::npos || colon >= at || colon + 1 == at) return out;
  return out.replace(colon + 1, at - colon - 1, "***");
}

}  // namespace stowline
