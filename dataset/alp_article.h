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

#include "dataset/alp_table.h"

// What ReadArticle found.
enum class TArticleRead {
  Read,        // the article was read (empty when the record's reference is blank)
  NoColumn,    // the table has no article column
  NoRecord,    // the table is closed or has no current record
  Unreadable,  // the memo file is missing or cannot be opened, or the memo is damaged
};

struct TArticle {
  std::string Text;         // the article's text (a packed blob unpacked, dataset/packed_article.h)
  bool InCodePage = false;  // Text is in the table's code page (memo column); else UTF-8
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
