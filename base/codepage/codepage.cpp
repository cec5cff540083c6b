#include "base/codepage/codepage.h"

#include <iconv.h>

#include "base/codepage/builtin_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr const char* kUtf8 = "UTF-8";

// One iconv descriptor, closed on destruction.
class TIconv {
 public:
  TIconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~TIconv() {
    if (Valid()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Descriptors are cached per thread, keyed by (to, from); an unknown pair is cached too.
TIconv* Converter(const std::string& to, const std::string& from) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<TIconv>> cache;
  auto& slot = cache[{to, from}];
  if (!slot) slot = std::make_unique<TIconv>(to, from);
  if (!slot->Valid()) return nullptr;
  iconv(slot->Get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  return slot.get();
}

// Length of the UTF-8 sequence that begins with lead (1 for a byte that begins none).
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Runs iconv over the whole input. onBad(in, left, out) is called for an input
// sequence that cannot be converted; it appends a replacement and returns how many
// input bytes to skip (at least 1).
template <typename TOnBad>
void Convert(TIconv* conv, std::string_view input, std::string& out, TOnBad onBad) {
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char chunk[1024];
  while (inLeft > 0) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    size_t rc = iconv(conv->Get(), &in, &inLeft, &dst, &dstLeft);
    out.append(chunk, dst - chunk);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    size_t skip = onBad(in, inLeft, out);
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
  }
}

// Replaces the comma-below letters by their cedilla twins.
std::string CedillaForCommaBelow(std::string_view utf8) {
  std::string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned char n = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c == 0xC8 && n >= 0x98 && n <= 0x9B) {
      static constexpr unsigned char kCedilla[4][2] = {
          {0xC5, 0x9E}, {0xC5, 0x9F}, {0xC5, 0xA2}, {0xC5, 0xA3}};
      result.push_back(static_cast<char>(kCedilla[n - 0x98][0]));
      result.push_back(static_cast<char>(kCedilla[n - 0x98][1]));
      ++i;
    } else {
      result.push_back(static_cast<char>(c));
    }
  }
  return result;
}

void BuiltInToUtf8(const TBuiltInPage& page, std::string_view bytes, std::string& out) {
  for (const char c : bytes) AppendUtf8(out, BuiltInCharacter(page, static_cast<uint8_t>(c)));
}

// Where a character that cannot be converted, or a malformed sequence, begins at in[0]:
// how many bytes it takes (the lead byte and the continuation bytes that belong to it).
size_t BadSequenceLength(const char* in, size_t left) {
  const size_t length = Utf8SequenceLength(static_cast<unsigned char>(in[0]));
  size_t skip = 1;
  while (skip < length && skip < left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
    ++skip;
  return skip;
}

// utf8 in page, as iconv writes it with the question marks of Utf8ToCodePage: the tag
// characters (U+E0000 to U+E007F) are left out, as iconv leaves them out.
void BuiltInFromUtf8(const TBuiltInPage& page, std::string_view utf8, std::string& out) {
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    size_t length = 1;
    uint8_t byte = 0;
    const bool valid = DecodeUtf8At(utf8, i, &cp, &length);
    if (valid && cp >= 0xE0000 && cp <= 0xE007F) {
      i += length;
      continue;
    }
    if (valid && BuiltInByte(page, cp, &byte)) {
      out.push_back(static_cast<char>(byte));
      i += length;
      continue;
    }
    out.push_back('?');
    i += BadSequenceLength(utf8.data() + i, utf8.size() - i);
  }
}

std::string& AnsiSetting() {
  static std::string setting = kDefaultAnsiCodePage;
  return setting;
}

}  // namespace

bool IsKnownCodePage(const std::string& codePage) {
  if (FindBuiltInPage(codePage)) return true;
  return !codePage.empty() && Converter(kUtf8, codePage) != nullptr &&
         Converter(codePage, kUtf8) != nullptr;
}

bool CodePageToUtf8(std::string_view bytes, const std::string& codePage, std::string& out) {
  out.clear();
  if (const TBuiltInPage* page = FindBuiltInPage(codePage)) {
    out.reserve(bytes.size() * 2);
    BuiltInToUtf8(*page, bytes, out);
    return true;
  }
  TIconv* conv = codePage.empty() ? nullptr : Converter(kUtf8, codePage);
  if (!conv) return false;
  out.reserve(bytes.size() * 2);
  Convert(conv, bytes, out, [](char*, size_t, std::string& o) {
    o.append("\xEF\xBF\xBD");
    return size_t{1};
  });
  return true;
}

bool Utf8ToCodePage(std::string_view utf8, const std::string& codePage, std::string& out) {
  out.clear();
  const TBuiltInPage* page = FindBuiltInPage(codePage);
  TIconv* conv = page || codePage.empty() ? nullptr : Converter(codePage, kUtf8);
  if (!page && !conv) return false;
  std::string source = CedillaForCommaBelow(utf8);
  out.reserve(source.size());
  if (page) {
    BuiltInFromUtf8(*page, source, out);
    return true;
  }
  Convert(conv, source, out, [](char* in, size_t left, std::string& o) {
    o.push_back('?');
    return BadSequenceLength(in, left);
  });
  return true;
}

std::string ToUtf8(std::string_view bytes, const std::string& codePage) {
  std::string out;
  CodePageToUtf8(bytes, codePage, out);
  return out;
}

std::string FromUtf8(std::string_view utf8, const std::string& codePage) {
  std::string out;
  Utf8ToCodePage(utf8, codePage, out);
  return out;
}

const std::string& SystemAnsiCodePage() { return AnsiSetting(); }

bool SetSystemAnsiCodePage(const std::string& codePage) {
  if (!IsKnownCodePage(codePage)) return false;
  AnsiSetting() = codePage;
  return true;
}

std::string AnsiToUtf8(std::string_view bytes) { return ToUtf8(bytes, SystemAnsiCodePage()); }

std::string Utf8ToAnsi(std::string_view utf8) { return FromUtf8(utf8, SystemAnsiCodePage()); }

bool TCodePageTable::Load(const std::string& codePage) {
  loaded_ = false;
  std::string all, joined;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    std::string one;
    if (!CodePageToUtf8(std::string_view(&byte, 1), codePage, one) || one.empty() ||
        one.size() > sizeof table_[0].Bytes)
      return false;
    table_[static_cast<size_t>(b)].Size = static_cast<uint8_t>(one.size());
    std::copy(one.begin(), one.end(), table_[static_cast<size_t>(b)].Bytes);
    all.push_back(byte);
    joined += one;
  }
  // Each byte must read the same alone and among others: no byte begins a
  // sequence or changes a state. Every byte is tried before every other.
  std::string whole;
  if (!CodePageToUtf8(all, codePage, whole) || whole != joined) return false;
  for (int a = 0; a < 256; ++a) {
    std::string pairs, expected;
    for (int b = 0; b < 256; ++b) {
      for (int byte : {a, b}) {
        pairs.push_back(static_cast<char>(byte));
        const TSequence& s = table_[static_cast<size_t>(byte)];
        expected.append(s.Bytes, s.Size);
      }
    }
    if (!CodePageToUtf8(pairs, codePage, whole) || whole != expected) return false;
  }
  asciiSame_ = true;
  for (int b = 0; b < 0x80; ++b) {
    const TSequence& s = table_[static_cast<size_t>(b)];
    asciiSame_ &= s.Size == 1 && s.Bytes[0] == b;
  }
  loaded_ = true;
  return true;
}

void TCodePageTable::AppendUtf8(std::string_view bytes, std::string& out) const {
  // Text in ASCII alone (no byte's top bit set) is the same in UTF-8 when the
  // code page keeps ASCII as it is.
  uint64_t tops = asciiSame_ ? 0 : 0x80;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t x = 0;
    std::memcpy(&x, bytes.data() + i, 8);
    tops |= x;
  }
  for (; i < bytes.size(); ++i) tops |= static_cast<uint8_t>(bytes[i]);
  if ((tops & 0x8080808080808080ull) == 0) {
    out.append(bytes);
    return;
  }
  const size_t start = out.size();
  out.resize(start + bytes.size() * 4);
  char* at = out.data() + start;
  for (const char c : bytes) {
    const TSequence& s = table_[static_cast<uint8_t>(c)];
    std::memcpy(at, s.Bytes, sizeof s.Bytes);
    at += s.Size;
  }
  out.resize(static_cast<size_t>(at - out.data()));
}

size_t FirstInvalidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length and the range its second byte must lie in.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, low = 0xA0;
    else if (b == 0xED) length = 3, high = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else if (b == 0xF4) length = 4, high = 0x8F;
    if (length == 0 || i + length > n || p[i + 1] < low || p[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    i += length;
  }
  return std::string_view::npos;
}

bool DecodeUtf8At(std::string_view text, size_t i, char32_t* cp, size_t* length) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = b(i);
  *length = 1;
  *cp = lead;
  if (lead < 0x80) return true;
  const size_t n = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || i + n > text.size()) return false;
  char32_t v = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kSmallest[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *cp = v;
  *length = n;
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
