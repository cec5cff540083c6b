// From a dictionary article to translation texts, the same for every source
// format: markup removed, HTML/XML entities decoded; every line break,
// paragraph, <br>, list item (and DSL card line) ends a part; runs of white
// space become one space; empty parts are dropped. The parts are what the
// builder joins with "; ". The parts are the lines of the article's plain
// text as MarkupToRich (rich_markup.h) writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TArticleMarkup {
  Plain,   // text; only line breaks end parts
  Tags,    // HTML, Pango or XDXF markup: tags removed, entities decoded
  Stored,  // the stored form of rich_text.h: as Tags, every line kept
};

// Appends the parts of article to parts. Under Tags, the contents of the
// elements named in dropElements (e.g. "k" for XDXF keys) are left out.
void ArticleParts(std::string_view article, TArticleMarkup markup, std::vector<std::string>* parts,
                  const std::vector<std::string_view>& dropElements = {});

// Decodes one entity at text[0] ('&'); returns its UTF-8 text and sets *length
// to the bytes it took, or returns "&" with *length 1 when it is none.
std::string DecodeEntity(std::string_view text, size_t* length);

// The UTF-8 form of a code point (U+FFFD for one that is not valid).
std::string Utf8Of(char32_t cp);
