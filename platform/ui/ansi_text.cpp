/*
 * Converts between QString and the bytes of the system ANSI code page. Display text goes both ways
 * through one cached table, whose code page name is compared with the current setting at each
 * conversion. Search keys bypass the table and take the closest-letter conversion. Restoring the
 * comma letters is a separate step on text already decoded.
 */
#include "platform/ui/ansi_text.h"

#include <QHash>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "base/codepage/closest_letters.h"
#include "base/codepage/codepage.h"

namespace {

// The 256 characters of one 8-bit code page and their reverse map, built once per code
// page through the shared conversions, so that a keystroke costs no conversion set-up.
class CodePageTable {
 public:
  explicit CodePageTable(const std::string& name) : name_(name) {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const QString text = QString::fromStdString(ToUtf8(std::string_view(&byte, 1), name));
      // A byte that does not give exactly one UTF-16 unit decodes to the replacement character and
      // stays out of the reverse map.
      decode_[b] = text.size() == 1 ? text.front() : QChar(QChar::ReplacementCharacter);
    }
    // Counting down matters because a later insert replaces an earlier one: if two bytes decode to
    // the same character, the lower byte wins.
    for (int b = 255; b >= 0; --b)
      if (decode_[b] != QChar(QChar::ReplacementCharacter))
        encode_.insert(decode_[b].unicode(), char(b));
    // Windows-1250 has no bytes for these letters, so the loop above misses them. There ș (U+0219)
    // is entered with the byte of ş, 0xBA, and decodes back as ş.
    for (char16_t commaBelow : {u'\u0218', u'\u0219', u'\u021A', u'\u021B'}) {
      const std::string byte = FromUtf8(QString(QChar(commaBelow)).toStdString(), name);
      if (byte.size() == 1 && byte[0] != '?') encode_.insert(commaBelow, byte[0]);
    }
  }
  const std::string& Name() const { return name_; }
  QChar Decode(unsigned char b) const { return decode_[b]; }
  char Encode(char16_t c) const { return encode_.value(c, '?'); }

 private:
  std::string name_;
  std::array<QChar, 256> decode_{};
  QHash<char16_t, char> encode_;
};

// The table of the current system ANSI code page; rebuilt when the setting changes.
const CodePageTable& AnsiTable() {
  static std::unique_ptr<CodePageTable> table;
  // A rebuild destroys the previous table, so do not keep the returned reference across a change
  // of code page.
  if (!table || table->Name() != SystemAnsiCodePage())
    table = std::make_unique<CodePageTable>(SystemAnsiCodePage());
  return *table;
}

}  // namespace

QByteArray ToAnsiText(const QString& text) {
  const CodePageTable& page = AnsiTable();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (QChar c : text) {
    if (c.isLowSurrogate()) continue;  // its high half already became one '?'
    bytes.append(page.Encode(c.unicode()));
  }
  return bytes;
}

QByteArray ToAnsiKey(const QString& text) {
  std::string bytes;
  Utf8ToCodePageClosest(text.toStdString(), SystemAnsiCodePage(), TClosestFor::Headword, bytes);
  return QByteArray::fromStdString(bytes);
}

QString FromAnsiText(std::string_view bytes) {
  const CodePageTable& page = AnsiTable();
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char b : bytes) {
    if (b == '\0') break;
    text.append(page.Decode(static_cast<unsigned char>(b)));
  }
  return text;
}

QString WithCommaLetters(QString text) {
  static constexpr std::pair<char16_t, char16_t> kCommaOf[] = {{u'\u015f', u'\u0219'},
                                                               {u'\u015e', u'\u0218'},
                                                               {u'\u0163', u'\u021b'},
                                                               {u'\u0162', u'\u021a'}};
  for (const auto& [cedilla, comma] : kCommaOf) text.replace(QChar(cedilla), QChar(comma));
  return text;
}
