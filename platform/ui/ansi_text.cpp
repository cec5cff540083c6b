#include "platform/ui/ansi_text.h"

#include <QHash>
#include <array>
#include <iconv.h>

namespace {

// The 256 characters of Windows-1250 and their reverse map, built once through iconv.
class AnsiCodePage {
 public:
  AnsiCodePage() {
    for (int b = 0; b < 256; ++b) decode_[b] = DecodeByte(static_cast<char>(b));
    for (int b = 255; b >= 0; --b)
      if (decode_[b] != QChar(0xFFFD)) encode_.insert(decode_[b].unicode(), static_cast<char>(b));
    encode_.insert(0x0218, encode_.value(0x015E, '?'));  // S comma below -> S cedilla
    encode_.insert(0x0219, encode_.value(0x015F, '?'));
    encode_.insert(0x021A, encode_.value(0x0162, '?'));  // T comma below -> T cedilla
    encode_.insert(0x021B, encode_.value(0x0163, '?'));
  }
  QChar Decode(unsigned char b) const { return decode_[b]; }
  char Encode(char16_t c) const { return c < 0x80 ? static_cast<char>(c) : encode_.value(c, '?'); }

 private:
  static QChar DecodeByte(char byte) {
    if (static_cast<unsigned char>(byte) < 0x80) return QChar(static_cast<unsigned char>(byte));
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QChar(0xFFFD);
    char16_t out = 0xFFFD;
    char* in = &byte;
    size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return done == static_cast<size_t>(-1) || outLeft != 0 ? QChar(0xFFFD) : QChar(out);
  }

  std::array<QChar, 256> decode_{};
  QHash<char16_t, char> encode_;
};

const AnsiCodePage& CodePage() {
  static const AnsiCodePage page;
  return page;
}

}  // namespace

QByteArray ToAnsiText(const QString& text) {
  const AnsiCodePage& page = CodePage();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    if (c.isLowSurrogate()) continue;  // its high half already became one '?'
    bytes.append(page.Encode(c.unicode()));
  }
  return bytes;
}

QString FromAnsiText(std::string_view bytes) {
  const AnsiCodePage& page = CodePage();
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char b : bytes) {
    if (b == '\0') break;
    text.append(page.Decode(static_cast<unsigned char>(b)));
  }
  return text;
}
