/*
 * Splits an article into parts and decodes single entities to UTF-8. ArticleParts leaves the
 * markup work to MarkupArticle, while DecodeEntity looks up names in a table and passes numeric
 * code points through Utf8Of. No call changes state that a later one reads.
 */
#include "dictionary/article.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/codepage/closest_letters.h"
#include "dictionary/dict_text.h"
#include "dictionary/rich_markup.h"

std::string Utf8Of(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0) cp = 0xFFFD;
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string DecodeEntity(std::string_view text, size_t* length) {
  *length = 1;
  // The longest entity ("&#x10FFFF;", "&hellip;") ends within 10 bytes: the
  // search stops there, so a run of '&' without ';' costs one step each.
  const size_t semi = text.substr(0, 11).find(';');
  // At least one character must stand before the ';', so body[0] below exists; "&;" stays a plain
  // "&".
  if (semi == std::string_view::npos || semi < 2 || semi > 10) return "&";
  std::string_view body = text.substr(1, semi - 1);
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"},        {"lt", "<"},         {"gt", ">"},          {"quot", "\""},
      {"apos", "'"},       {"nbsp", " "},       {"ndash", "\u2013"},  {"mdash", "\u2014"},
      {"laquo", "\u00AB"}, {"raquo", "\u00BB"}, {"hellip", "\u2026"}, {"shy", ""}};
  // "&shy;" gives empty text with length 5, so an empty result is still a decoded entity.
  for (auto [name, value] : kNamed)
    if (body == name) {
      *length = semi + 1;
      return std::string(value);
    }
  if (body[0] != '#') return "&";
  const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return "&";
  uint32_t cp = 0;
  for (char c : digits) {
    int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : hex && std::isxdigit(static_cast<unsigned char>(c))
                ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                : -1;
    // Checking before multiplying keeps cp within 32 bits; "&#x110000;" passes its last digit and
    // becomes U+FFFD in Utf8Of.
    if (d < 0 || cp > 0x10FFFF) return "&";
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  *length = semi + 1;
  return Utf8Of(cp);
}

void ArticleParts(std::string_view article, TArticleMarkup markup, std::vector<std::string>* parts,
                  const std::vector<std::string_view>& dropElements) {
  // MarkupArticle also writes a stored form, dropped here.
  std::string stored;
  MarkupArticle(article, markup, dropElements, &stored, parts);
}
