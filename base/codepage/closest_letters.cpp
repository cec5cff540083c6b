/*
 * Converts UTF-8 to a single-byte code page and, where the page lacks a character, writes the
 * nearest plain letters instead. The conversion copies ASCII straight through, looks any other
 * character up in a reverse map of the page, and turns to the rule tables only when that misses.
 * The use decides what becomes of phonetic, Greek and Cyrillic characters: a text gets Latin
 * letters for them, a headword loses them. The reverse maps are shared by all threads, built under
 * a lock and not changed afterwards.
 */
#include "base/codepage/closest_letters.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/codepage/codepage.h"

namespace {

// Closest letters of U+00C0..U+017F, one entry per code point.
// clang-format off
constexpr std::array<const char*, 0x180 - 0xC0> kLatin = {
    // U+00C0
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "Th", "ss",
    // U+00E0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    // U+00F0
    "d", "n", "o", "o", "o", "o", "o", ":", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    // U+0110
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    // U+0120
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    // U+0130
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    // U+0140
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "'n", "NG", "ng", "O", "o", "O", "o",
    // U+0150
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    // U+0160
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    // U+0170
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// clang-format on

struct TRule {
  char32_t Cp;
  // May be an empty string, which means the character is dropped. That differs from having no rule
  // at all, for which Find answers null.
  const char* Letters;
};

// Latin letters outside U+00C0..U+017F, punctuation and signs: kept in every use.
constexpr TRule kLatinMore[] = {
    {0x00A1, "!"},   {0x00AA, "a"},   {0x00B2, "2"},   {0x00B3, "3"},   {0x00B9, "1"},
    {0x00BA, "o"},   {0x00BC, "1/4"}, {0x00BD, "1/2"}, {0x00BE, "3/4"}, {0x0180, "b"},
    {0x0189, "D"},   {0x0192, "f"},   {0x01A0, "O"},   {0x01A1, "o"},   {0x01AF, "U"},
    {0x01B0, "u"},   {0x01B5, "Z"},   {0x01B6, "z"},   {0x01C4, "DZ"},  {0x01C5, "Dz"},
    {0x01C6, "dz"},  {0x01C7, "LJ"},  {0x01C8, "Lj"},  {0x01C9, "lj"},  {0x01CA, "NJ"},
    {0x01CB, "Nj"},  {0x01CC, "nj"},  {0x01CD, "A"},   {0x01CE, "a"},   {0x01CF, "I"},
    {0x01D0, "i"},   {0x01D1, "O"},   {0x01D2, "o"},   {0x01D3, "U"},   {0x01D4, "u"},
    {0x01D5, "U"},   {0x01D6, "u"},   {0x01D7, "U"},   {0x01D8, "u"},   {0x01D9, "U"},
    {0x01DA, "u"},   {0x01DB, "U"},   {0x01DC, "u"},   {0x01E6, "G"},   {0x01E7, "g"},
    {0x01E8, "K"},   {0x01E9, "k"},   {0x01EA, "O"},   {0x01EB, "o"},   {0x01F0, "j"},
    {0x01F4, "G"},   {0x01F5, "g"},   {0x01F8, "N"},   {0x01F9, "n"},   {0x0200, "A"},
    {0x0201, "a"},   {0x0202, "A"},   {0x0203, "a"},   {0x0204, "E"},   {0x0205, "e"},
    {0x0206, "E"},   {0x0207, "e"},   {0x0208, "I"},   {0x0209, "i"},   {0x020A, "I"},
    {0x020B, "i"},   {0x020C, "O"},   {0x020D, "o"},   {0x020E, "O"},   {0x020F, "o"},
    {0x0210, "R"},   {0x0211, "r"},   {0x0212, "R"},   {0x0213, "r"},   {0x0214, "U"},
    {0x0215, "u"},   {0x0216, "U"},   {0x0217, "u"},   {0x0218, "S"},   {0x0219, "s"},
    {0x021A, "T"},   {0x021B, "t"},   {0x0226, "A"},   {0x0227, "a"},   {0x0228, "E"},
    {0x0229, "e"},   {0x022E, "O"},   {0x022F, "o"},   {0x0232, "Y"},   {0x0233, "y"},
    {0x1E9E, "SS"},  {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},   {0x2015, "-"},
    {0x2032, "'"},   {0x2033, "\""},  {0x201B, "'"},   {0x201F, "\""},  {0x2044, "/"},
    {0x2212, "-"},   {0xFB00, "ff"},  {0xFB01, "fi"},  {0xFB02, "fl"},  {0xFB03, "ffi"},
    {0xFB04, "ffl"}, {0xFB05, "st"},  {0xFB06, "st"},
};

// Phonetic symbols (IPA and its modifiers): Latin letters in a text, left out of a headword.
constexpr TRule kPhonetic[] = {
    {0x0250, "a"}, {0x0251, "a"},  {0x0252, "o"},   {0x0253, "b"},   {0x0254, "o"},  {0x0255, "c"},
    {0x0256, "d"}, {0x0257, "d"},  {0x0258, "e"},   {0x0259, "e"},   {0x025A, "er"}, {0x025B, "e"},
    {0x025C, "e"}, {0x025D, "er"}, {0x025E, "e"},   {0x025F, "j"},   {0x0260, "g"},  {0x0261, "g"},
    {0x0262, "g"}, {0x0263, "g"},  {0x0264, "o"},   {0x0265, "h"},   {0x0266, "h"},  {0x0267, "h"},
    {0x0268, "i"}, {0x026A, "i"},  {0x026B, "l"},   {0x026C, "l"},   {0x026D, "l"},  {0x026E, "lz"},
    {0x026F, "m"}, {0x0270, "m"},  {0x0271, "m"},   {0x0272, "n"},   {0x0273, "n"},  {0x0274, "n"},
    {0x0275, "o"}, {0x0276, "oe"}, {0x0278, "f"},   {0x0279, "r"},   {0x027A, "r"},  {0x027B, "r"},
    {0x027D, "r"}, {0x027E, "r"},  {0x0280, "r"},   {0x0281, "r"},   {0x0282, "s"},  {0x0283, "sh"},
    {0x0288, "t"}, {0x0289, "u"},  {0x028A, "u"},   {0x028B, "v"},   {0x028C, "u"},  {0x028D, "w"},
    {0x028E, "l"}, {0x028F, "y"},  {0x0290, "z"},   {0x0291, "z"},   {0x0292, "zh"}, {0x0294, "'"},
    {0x029D, "j"}, {0x029F, "l"},  {0x02A4, "dzh"}, {0x02A7, "tsh"}, {0x02B0, "h"},  {0x02B2, "j"},
    {0x02B7, "w"}, {0x02BC, "'"},  {0x02C8, "'"},   {0x02CC, ","},   {0x02D0, ":"},  {0x02D1, ""},
};

// Greek and Cyrillic letters: Latin letters in a text, left out of a headword.
constexpr TRule kScripts[] = {
    {0x0386, "A"},  {0x0388, "E"},    {0x0389, "I"},  {0x038A, "I"},  {0x038C, "O"},
    {0x038E, "Y"},  {0x038F, "O"},    {0x0390, "i"},  {0x0391, "A"},  {0x0392, "B"},
    {0x0393, "G"},  {0x0394, "D"},    {0x0395, "E"},  {0x0396, "Z"},  {0x0397, "I"},
    {0x0398, "Th"}, {0x0399, "I"},    {0x039A, "K"},  {0x039B, "L"},  {0x039C, "M"},
    {0x039D, "N"},  {0x039E, "X"},    {0x039F, "O"},  {0x03A0, "P"},  {0x03A1, "R"},
    {0x03A3, "S"},  {0x03A4, "T"},    {0x03A5, "Y"},  {0x03A6, "F"},  {0x03A7, "Ch"},
    {0x03A8, "Ps"}, {0x03A9, "O"},    {0x03AA, "I"},  {0x03AB, "Y"},  {0x03AC, "a"},
    {0x03AD, "e"},  {0x03AE, "i"},    {0x03AF, "i"},  {0x03B0, "y"},  {0x03B1, "a"},
    {0x03B2, "b"},  {0x03B3, "g"},    {0x03B4, "d"},  {0x03B5, "e"},  {0x03B6, "z"},
    {0x03B7, "i"},  {0x03B8, "th"},   {0x03B9, "i"},  {0x03BA, "k"},  {0x03BB, "l"},
    {0x03BC, "m"},  {0x03BD, "n"},    {0x03BE, "x"},  {0x03BF, "o"},  {0x03C0, "p"},
    {0x03C1, "r"},  {0x03C2, "s"},    {0x03C3, "s"},  {0x03C4, "t"},  {0x03C5, "y"},
    {0x03C6, "f"},  {0x03C7, "ch"},   {0x03C8, "ps"}, {0x03C9, "o"},  {0x03CA, "i"},
    {0x03CB, "y"},  {0x03CC, "o"},    {0x03CD, "y"},  {0x03CE, "o"},  {0x0401, "Yo"},
    {0x0404, "Ye"}, {0x0406, "I"},    {0x0407, "Yi"}, {0x040E, "U"},  {0x0410, "A"},
    {0x0411, "B"},  {0x0412, "V"},    {0x0413, "G"},  {0x0414, "D"},  {0x0415, "E"},
    {0x0416, "Zh"}, {0x0417, "Z"},    {0x0418, "I"},  {0x0419, "I"},  {0x041A, "K"},
    {0x041B, "L"},  {0x041C, "M"},    {0x041D, "N"},  {0x041E, "O"},  {0x041F, "P"},
    {0x0420, "R"},  {0x0421, "S"},    {0x0422, "T"},  {0x0423, "U"},  {0x0424, "F"},
    {0x0425, "H"},  {0x0426, "Ts"},   {0x0427, "Ch"}, {0x0428, "Sh"}, {0x0429, "Shch"},
    {0x042A, ""},   {0x042B, "Y"},    {0x042C, ""},   {0x042D, "E"},  {0x042E, "Yu"},
    {0x042F, "Ya"}, {0x0430, "a"},    {0x0431, "b"},  {0x0432, "v"},  {0x0433, "g"},
    {0x0434, "d"},  {0x0435, "e"},    {0x0436, "zh"}, {0x0437, "z"},  {0x0438, "i"},
    {0x0439, "i"},  {0x043A, "k"},    {0x043B, "l"},  {0x043C, "m"},  {0x043D, "n"},
    {0x043E, "o"},  {0x043F, "p"},    {0x0440, "r"},  {0x0441, "s"},  {0x0442, "t"},
    {0x0443, "u"},  {0x0444, "f"},    {0x0445, "h"},  {0x0446, "ts"}, {0x0447, "ch"},
    {0x0448, "sh"}, {0x0449, "shch"}, {0x044A, ""},   {0x044B, "y"},  {0x044C, ""},
    {0x044D, "e"},  {0x044E, "yu"},   {0x044F, "ya"}, {0x0451, "yo"}, {0x0454, "ye"},
    {0x0456, "i"},  {0x0457, "yi"},   {0x045E, "u"},  {0x0490, "G"},  {0x0491, "g"},
};

// Goes through the table from the start and gives the first match, or null when there is no rule.
// The rows need no order, and kLatinMore is not fully sorted (U+201B follows U+2033), so a binary
// search would miss entries.
template <size_t N>
const char* Find(const TRule (&rules)[N], char32_t cp) {
  for (const TRule& r : rules)
    if (r.Cp == cp) return r.Letters;
  return nullptr;
}

// Marks that attach to the character before them. ClosestLetters drops them, so a decomposed
// letter such as e followed by U+0301 keeps its base letter e.
bool IsCombiningMark(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F);
}

// The blocks a headword leaves out: IPA, spacing modifiers, and every script but Latin.
bool IsForeignToHeadword(char32_t cp) {
  // The gaps between the ranges matter: U+1E00 to U+1EFF and U+A700 to U+A7FF hold further Latin
  // letters, and U+2000 to U+2BFF holds punctuation and signs, so none of these count as foreign.
  // Everything from U+10000 up does.
  return (cp >= 0x0250 && cp <= 0x02FF) || (cp >= 0x0370 && cp <= 0x1DFF) ||
         (cp >= 0x2C00 && cp <= 0x2DFF) || (cp >= 0x2E80 && cp <= 0xA6FF) ||
         (cp >= 0xA800 && cp <= 0xFAFF) || cp >= 0x10000;
}


// The characters a code page holds, each with its byte.
class TPageMap {
 public:
  // Builds the map backwards, by reading each byte from 1 to 255 through the page's own conversion
  // to UTF-8 and noting the character that comes out. Byte 0 is left out; the converter copies
  // ASCII, zero included, without asking the map.
  explicit TPageMap(const std::string& name) {
    // Counting down lets the lowest byte win when two bytes read as the same character, because a
    // later store replaces the earlier one.
    for (int b = 255; b >= 1; --b) {
      const char byte = static_cast<char>(b);
      std::string utf8;
      CodePageToUtf8(std::string_view(&byte, 1), name, utf8);
      char32_t cp = 0;
      size_t n = 0;
      // A byte enters the map only if it reads as exactly one character. U+FFFD is refused because
      // it stands for an undefined byte, and storing it would let a replacement character in the
      // text be written as that byte.
      if (!utf8.empty() && DecodeUtf8At(utf8, 0, &cp, &n) && n == utf8.size() && cp != 0xFFFD)
        bytes_[cp] = byte;
    }
    // Romanian comma-below letters are stored as the cedilla letters when the page has those.
    const std::pair<char32_t, char32_t> commaBelow[] = {
        {0x0218, 0x015E}, {0x0219, 0x015F}, {0x021A, 0x0162}, {0x021B, 0x0163}};
    // In windows-1250, U+0219 thus gets byte BAh, the one that reads as U+015F. The cedilla byte
    // also replaces a comma-below entry of the page's own; a page without the cedilla letter keeps
    // what it had.
    for (auto [comma, cedilla] : commaBelow)
      if (auto it = bytes_.find(cedilla); it != bytes_.end()) bytes_[comma] = it->second;
  }
  // Leaves *byte untouched when the page has no such character.
  bool Find(char32_t cp, char* byte) const {
    auto it = bytes_.find(cp);
    if (it == bytes_.end()) return false;
    *byte = it->second;
    return true;
  }

 private:
  std::unordered_map<char32_t, char> bytes_;
};

// One map per code page, built on first use and kept for the life of the program;
// each thread remembers the last one it asked for, so that converting text on many
// threads at once does not wait on the lock.
const TPageMap* PageMap(const std::string& name) {
  // These two are set together, so a matching name means the pointer belongs to that page. The
  // pointer stays good because no entry is ever removed from maps.
  thread_local std::string lastName;
  thread_local const TPageMap* last = nullptr;
  if (last && name == lastName) return last;
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<TPageMap>> maps;
  // Held while a map is built as well, so two threads asking for a new page do not both build it.
  // The second waits and finds it ready.
  std::lock_guard<std::mutex> guard(lock);
  // The key is the name exactly as given, so two spellings of one page get a map each. If building
  // throws, the entry stays null and the next call tries again.
  auto& map = maps[name];
  if (!map) map = std::make_unique<TPageMap>(name);
  lastName = name;
  last = map.get();
  return last;
}

}  // namespace

// The order of the tests decides the answer. Marks go first, then the Latin tables, which apply to
// both uses, and only then the characters on which the uses differ. U+0259 gives "e" in a text and
// nothing in a headword.
std::string ClosestLetters(char32_t cp, TClosestFor use) {
  if (IsCombiningMark(cp)) return {};
  // The table starts at U+00C0, so U+0103 is entry 43h, the letter "a".
  if (cp >= 0xC0 && cp < 0x180) return kLatin[cp - 0xC0];
  if (const char* letters = Find(kLatinMore, cp)) return letters;
  const char* foreign = Find(kPhonetic, cp);
  if (!foreign) foreign = Find(kScripts, cp);
  if (use == TClosestFor::Headword && (foreign || IsForeignToHeadword(cp))) return {};
  if (foreign) return foreign;
  // A character with no rule is answered as itself, so the result need not be ASCII and the caller
  // has to check it against the page.
  std::string self;
  AppendUtf8(self, cp);
  return self;
}

// Answers false only for an unknown code page, with out empty and the count at 0. Replaced or
// dropped characters still give true, so a caller that cares about loss must look at replaced.
// utf8 must not point into out, which is cleared before the text is read.
bool Utf8ToCodePageClosest(std::string_view utf8, const std::string& codePage, TClosestFor use,
                           std::string& out, int* replaced) {
  out.clear();
  if (replaced) *replaced = 0;
  if (!IsKnownCodePage(codePage)) return false;
  // Fetched at the first byte outside ASCII, so a purely ASCII text neither builds a map nor takes
  // the lock.
  const TPageMap* page = nullptr;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    if (static_cast<uint8_t>(c) < 0x80) {  // ASCII is the same in every code page used
      out.push_back(c);
      ++i;
      continue;
    }
    if (!page) page = PageMap(codePage);
    char32_t cp = 0;
    size_t n = 1;
    const bool valid = DecodeUtf8At(utf8, i, &cp, &n);
    i += n;
    char byte = 0;
    if (valid && page->Find(cp, &byte)) {
      out.push_back(byte);
      continue;
    }
    // Counts source characters, not letters written: U+FB01 written as "fi" adds one, and so does
    // a character or invalid sequence that leaves nothing. Comma-below letters stored as cedilla
    // ones were found in the map above and do not count.
    if (replaced) ++*replaced;
    if (!valid) continue;
    // The closest letters are ASCII, or letters the page may hold in turn.
    const std::string letters = ClosestLetters(cp, use);
    // Going to windows-1250, U+0416 in a text comes out as the two bytes "Zh"; in a headword the
    // string is empty and the loop does not run. A letter that is neither ASCII nor in the page is
    // skipped without a placeholder.
    for (size_t k = 0; k < letters.size();) {
      char32_t lc = 0;
      size_t ln = 1;
      if (DecodeUtf8At(letters, k, &lc, &ln) && (lc < 0x80 || page->Find(lc, &byte)))
        out.push_back(lc < 0x80 ? static_cast<char>(lc) : byte);
      k += ln;
    }
  }
  return true;
}
