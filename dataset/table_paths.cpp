#include "dataset/table_paths.h"

#include <strings.h>

#include <cstdint>

#include "base/codepage/codepage.h"
#include "engine/companion_names.h"

namespace {

// Lead bytes of the double-byte code pages the system code page may be set to.
bool IsLeadByte(uint8_t byte) {
  const std::string& cp = SystemAnsiCodePage();
  auto is = [&](const char* a, const char* b) {
    return strcasecmp(cp.c_str(), a) == 0 || strcasecmp(cp.c_str(), b) == 0;
  };
  if (is("CP932", "SHIFT_JIS") || is("SHIFT-JIS", "SJIS"))
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  if (is("CP936", "GBK") || is("CP949", "UHC") || is("CP950", "BIG5"))
    return byte >= 0x81 && byte <= 0xFE;
  return false;
}

bool IsSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

// The separators of a text, the second byte of a double-byte character skipped.
struct TSeparators {
  bool Any = false;
  bool Backslash = false;
  bool Slash = false;
  bool Last = false;  // the last byte is a separator of its own
};

TSeparators ScanSeparators(const std::string& text) {
  TSeparators s;
  for (size_t i = 0; i < text.size(); ++i) {
    s.Last = false;
    if (IsLeadByte(static_cast<uint8_t>(text[i]))) {
      ++i;
      continue;
    }
    if (!IsSeparator(text[i])) continue;
    s.Any = s.Last = true;
    s.Backslash |= text[i] == '\\';
    s.Slash |= text[i] == '/';
  }
  return s;
}

}  // namespace

bool IsPathLike(const std::string& text) { return text.empty() || ScanSeparators(text).Any; }

std::string AppendPathSeparator(const std::string& text) {
  if (text.empty()) return text;
  TSeparators s = ScanSeparators(text);
  if (s.Last) return text;
  // Windows forms keep "\"; everything else takes this platform's "/".
  return text + (s.Backslash && !s.Slash ? "\\" : "/");
}

std::string IndexFileName(const std::string& tableName) {
  return TblCompanionNames(tableName).SideIndex;
}

std::string FoldedTableName(const std::string& tableName) {
  return TblCompanionNames(tableName).FoldedTable;
}
