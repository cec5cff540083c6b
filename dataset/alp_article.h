// Whole articles of dictionary tables. After the headword and the short translation a
// dictionary table may have an article column (ARTICOL in our tables): the first memo
// or blob column after the first two. Its content lies in the memo file beside the
// table (re.dat -> re.MB) and is the entry's whole article: UTF-8 text in a blob
// column, text in the table's code page in a memo column. Tables without such a column
// (headword and short translation only) have no article: their readers show the
// second column instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/alp_table.h"

// What ReadArticle found.
enum class TArticleRead {
  Read,        // the article was read (empty when the record's reference is blank)
  NoColumn,    // the table has no article column
  NoRecord,    // the table is closed or has no current record
  Unreadable,  // the memo file is missing or cannot be opened, or the memo is damaged
};

// A record whose headword is longer than its column holds the column cut to its width
// and the whole headword in a header before the article, in the article's stored bytes
// (tables without cut headwords have no header):
//   OFFSET  SIZE  MEANING
//   0       18    kFullHeadwordMark, "<!--vexa-headword:"
//   18      3     L, the headword's length in bytes: three decimal digits, 001..255
//   21      L     the whole headword as the column stores it (table code page, no zero byte)
//   21+L    3     "-->"
//   24+L    ...   the article
inline constexpr std::string_view kFullHeadwordMark = "<!--vexa-headword:";
// The bytes of a header besides the headword's own.
inline constexpr size_t kFullHeadwordHeaderBytes = kFullHeadwordMark.size() + 3 + 3;

// The whole headword a header at the start of stored names (empty when stored has no
// well-formed header); *article (may be null) gets the bytes after the header, or all of
// stored without one.
std::string_view SplitFullHeadword(std::string_view stored, std::string_view* article);
// The whole headword the stored article of a blob column of h names in its header,
// unpacking *stored first when it is packed (*stored then holds the unpacked bytes);
// empty when it names none or cannot be unpacked.
std::string_view FullHeadwordOfStored(TTableHandle* h, std::string* stored);
// Appends the header of headword (1..255 bytes) to *stored.
void AppendFullHeadword(std::string_view headword, std::string* stored);

struct TArticle {
  std::string Text;         // the article's text: a packed blob unpacked (dataset/packed_article.h), without the headword's header
  bool InCodePage = false;  // Text is in the table's code page (memo column); else UTF-8
  std::string Headword;     // the whole headword of a record whose column holds it cut; else empty
};

// The article column of the open table h: its field number (1-based); 0 when none.
uint16_t ArticleFieldNo(const TTableHandle* h);

// Reads the article of table's current record: one memo read, nothing that grows with
// the table. The memo file is looked for beside table.FullPath() and opened, with the
// table's sharing, at the first read after the table opened; when it is missing or
// cannot be opened, or a reference, the memo file or a packed article is damaged, it returns
// Unreadable, article is left empty and detail (may be null) names the memo file and
// says why. Never raises.
TArticleRead ReadArticle(TALPTable& table, TArticle* article, std::string* detail = nullptr);
