/*
 * Looks bytes up in one fold table, for a single byte, a whole text, or a prefix test that builds
 * no folded copy.
 */
#include "dataset/fold.h"

#include <array>


#include "base/codepage/cp1250_letters.h"

namespace {

constexpr const std::array<uint8_t, 256>& kFold = kCp1250Fold;

}  // namespace

uint8_t FoldByte(uint8_t byte) { return kFold[byte]; }

std::string FoldText(std::string_view bytes) {
  std::string folded(bytes);
  for (char& c : folded) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return folded;
}

// Only stored is folded here: a key still holding a capital never matches, while an empty key
// always does.
bool FoldedBeginsWith(std::string_view stored, std::string_view foldedKey) {
  const size_t end = stored.find('\0');
  if (end != std::string_view::npos) stored = stored.substr(0, end);
  if (stored.size() < foldedKey.size()) return false;
  for (size_t i = 0; i < foldedKey.size(); ++i)
    if (kFold[static_cast<uint8_t>(stored[i])] != static_cast<uint8_t>(foldedKey[i])) return false;
  return true;
}
