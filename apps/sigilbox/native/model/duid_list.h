#pragma once
// A DUID list file: text with one DUID a line; commas, blanks and tabs also
// separate, so "a, b" and "a\r\nb" both hold the DUIDs a and b. It is UTF-8
// without control characters; a byte order mark at its start is skipped. Both
// its size and its count of DUIDs are bounded, and every text here is what the
// page shows under the file's field.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace sigilbox {

inline constexpr std::size_t kMaxDuidListFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxDuidListEntries = 10000;

inline constexpr std::string_view kDuidFileNotChosen = "Only a file chosen with Browse can be read as a DUID list";
inline constexpr std::string_view kDuidFileTooBig = "The DUID list file is larger than 1 MiB";
inline constexpr std::string_view kDuidFileTooMany = "The DUID list file holds more than 10000 DUIDs";
inline constexpr std::string_view kDuidFileEmpty = "The DUID list file holds no DUID";
inline constexpr std::string_view kDuidFileNotText = "The DUID list file is not text: line ";  // + its number
inline constexpr std::string_view kDuidFileUnreadable = "The DUID list file cannot be read: ";  // + the cause

// The DUIDs of a file's text, in the file's order.
korvo::Result<std::vector<std::string>> parse_duid_list(std::string_view text);

// Reads the regular file at `path` (at most kMaxDuidListFileBytes) and parses it.
korvo::Result<std::vector<std::string>> load_duid_list(const std::string& path);

}  // namespace sigilbox
