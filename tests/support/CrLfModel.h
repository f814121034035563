#pragma once

#include <string>

namespace calvenor::testing {

// What a vertical join makes of `text`: every lone LF widened to CR LF, and a last line without
// terminator ended by one.
inline std::string CrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  if (!text.empty() && text.back() != '\n') out += "\r\n";
  return out;
}

}  // namespace calvenor::testing
