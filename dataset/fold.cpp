/*
 * Folds Windows-1250 bytes through one 256-entry table built at compile time, in which 0 means
 * that the byte is left out. FoldText builds a folded copy, while FoldedBeginsWith folds as it
 * compares and so needs no copy.
 */
#include "dataset/fold.h"

#include <array>

#include "base/codepage/cp1250_letters.h"

namespace {

// The bytes that are letters or digits in Windows-1250.
constexpr bool IsLetterOrDigit(int b) {
  if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) return true;
  if (b == 0xDF || b == 0xB5) return true;  // ß, µ: letters without a capital here
  for (const TCp1250Letter& letter : kCp1250Letters)
    if (b == letter.Upper || b == letter.Lower) return true;
  return false;
}

constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> table{};
  // The letter test decides first, so whatever kCp1250Fold holds for other bytes never reaches the
  // table.
  for (int b = 0; b < 256; ++b) table[b] = IsLetterOrDigit(b) ? kCp1250Fold[b] : 0;
  return table;
}

constexpr std::array<uint8_t, 256> kFold = MakeFold();

}  // namespace

uint8_t FoldByte(uint8_t byte) { return kFold[byte]; }

std::string FoldText(std::string_view bytes) {
  std::string folded;
  folded.reserve(bytes.size());
  for (char c : bytes)
    if (const uint8_t f = kFold[static_cast<uint8_t>(c)]) folded.push_back(static_cast<char>(f));
  return folded;
}

bool FoldedBeginsWith(std::string_view stored, std::string_view foldedKey) {
  const size_t end = stored.find('\0');
  if (end != std::string_view::npos) stored = stored.substr(0, end);
  size_t matched = 0;
  // Left-out bytes use up no key byte: stored "a-b c" against "abc" skips the hyphen and the space
  // and matches 3. An empty key matches everything.
  for (size_t i = 0; i < stored.size() && matched < foldedKey.size(); ++i) {
    const uint8_t f = kFold[static_cast<uint8_t>(stored[i])];
    if (f == 0) continue;
    if (f != static_cast<uint8_t>(foldedKey[matched])) return false;
    ++matched;
  }
  return matched == foldedKey.size();
}
