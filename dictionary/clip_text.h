// Text taken from a source and echoed in a message: at most kClipChars
// characters, so that a huge input never floods the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kClipChars = 60;

// text itself when it has at most kClipChars characters (UTF-8); else its first
// kClipChars characters, "…" and its whole length: "abc… (1048576 bytes)".
inline std::string ClipText(std::string_view text) {
  size_t chars = 0, at = 0;
  for (; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == kClipChars) break;
  }
  if (at >= text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}
