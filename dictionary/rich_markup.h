// From the markup of dictionary sources to the stored form (rich_text.h):
// HTML, Pango and XDXF tags, the stored form itself read back, and dictd's
// {braced} cross-references. Whatever the source holds, only what TRichWriter
// writes comes out; the text is kept whole (tags removed, entities decoded)
// and the work is linear in the size of the markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dictionary/article.h"
#include "dictionary/rich_text.h"

// Writes article to writer. Line breaks, and under Tags the break elements
// (br, p, li, div...), end lines; under Tags, the contents of the elements
// named in dropElements are left out. Under Stored, article is the stored form
// (or anything claiming to be it): every "\n" ends a line, empty lines kept.
void MarkupToRich(std::string_view article, TArticleMarkup markup,
                  const std::vector<std::string_view>& dropElements, TRichWriter* writer);

// The stored form of markup in *article (empty when nothing in it is
// formatted) and the lines of its plain text appended to parts.
void MarkupArticle(std::string_view markup, TArticleMarkup kind,
                   const std::vector<std::string_view>& dropElements, std::string* article,
                   std::vector<std::string>* parts);

// A dictd article whose {braced} words become cross-references (the braces
// kept as text around them); the article as it is when it holds no brace (and
// does not begin as the stored form does).
std::string BracedToRich(std::string_view article);

// What the article pane shows for an entry, as HTML: the headword in bold (when
// not empty), then every line of the article (stored form or plain text), each a <div>.
std::string PaneHtml(std::string_view headword, std::string_view article);

// The lines of plain text, empty ones left out, appended to parts.
void AppendLines(std::string_view plain, std::vector<std::string>* parts);
