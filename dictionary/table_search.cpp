#include "dictionary/table_search.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <utility>

#include "base/codepage/codepage.h"
#include "dataset/alp_article.h"
#include "engine/companion_names.h"
#include "engine/memo.h"
#include "engine/tbl.h"

namespace {

// For a query of several words at least kLeastPool hits are read, so that with a small
// limit the closest words among them come first; the hits beyond the first limit in
// the index's order are not weighed (each costs an article read). A query of one word
// has no closeness to rank by.
constexpr size_t kLeastPool = 20;

size_t PoolFor(size_t limit, const TSearchTerms& terms) {
  return terms.Words.size() < 2 ? limit : std::max(limit, kLeastPool);
}

// A snippet on one line: each run of line breaks and the blanks beside them as one space.
std::string OneLine(const std::string& snippet) {
  if (snippet.find_first_of("\r\n") == std::string::npos) return snippet;
  std::string out;
  out.reserve(snippet.size());
  bool breakRun = false;
  for (size_t i = 0; i < snippet.size(); ++i) {
    const char c = snippet[i];
    const bool blank = c == ' ' || c == '\t';
    if (c == '\n' || c == '\r') {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      breakRun = true;
    } else if (!(breakRun && blank)) {
      if (breakRun && !out.empty()) out.push_back(' ');
      breakRun = false;
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool RecordSearchText(TALPTable& table, const std::string& codePage, std::string* headword,
                      std::string* text) {
  const TTableHandle* h = table.Handle();
  if (!h || table.FieldCount() == 0 || table.IsEmpty()) return false;
  try {
    *headword = ToUtf8(table.Fields(0)->DisplayText(), codePage);
    text->clear();
    TArticle article;
    if (ReadArticle(table, &article) == TArticleRead::Read && !article.Text.empty()) {
      *text = SearchTextOf(article.InCodePage ? ToUtf8(article.Text, codePage) : article.Text);
      return true;
    }
    for (int i = 1; i < table.FieldCount(); ++i) {
      if (size_t(i) < h->Fields.size() && TblIsMemoField(h, h->Fields[size_t(i)])) continue;
      const std::string cell = table.Fields(i)->AsString();
      if (!cell.empty()) *text += ToUtf8(cell, codePage) + "\n";
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TTableSearch::Open(TALPTable& table, const std::string& codePage, std::string* note,
                        std::string* error) {
  FTable = &table;
  FCodePage = codePage;
  FScanned = false;
  if (note) note->clear();
  // Beside the file the table's name leads to: the index of the same build.
  const TTableHandle* h = table.Handle();
  const std::string path = TblCompanionNames(h ? h->Path : table.FullPath()).SearchIndex;
  std::string why;
  if (FIndex.Open(path, &why)) return true;
  if (note) {
    std::error_code ec;
    const std::string name = std::filesystem::path(path).filename().string();
    *note = std::filesystem::exists(path, ec) ? why : "no search index " + name;
  }
  return BuildTemporary(error);
}

bool TTableSearch::BuildTemporary(std::string* error) {
  TSearchIndexWriter writer;
  if (!writer.CreateTemporary(error)) return false;
  std::string headword, text;
  try {
    for (FTable->First(); !FTable->Eof(); FTable->Next()) {
      if (!RecordSearchText(*FTable, FCodePage, &headword, &text)) {
        if (error) *error = "record " + std::to_string(FTable->RecNo()) + " cannot be read";
        return false;
      }
      if (!writer.Add(FTable->RecNo(), headword, text, error)) return false;
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  if (!writer.FinishInto(&FIndex, error)) return false;
  FScanned = true;
  return true;
}

bool TTableSearch::Find(const std::vector<std::string>& words, size_t limit,
                        const std::string& open, const std::string& close,
                        std::vector<TTableSearchResult>* results, std::string* error) {
  results->clear();
  if (!FTable || words.empty() || limit == 0) return true;
  const TSearchTerms terms = SearchTermsOf(words);
  const bool phrase = terms.HasPhrase();
  std::vector<TSearchHit> hits;
  std::vector<std::string> texts;
  std::map<int32_t, std::string> headwords;
  std::string headword, text;
  // Each candidate's record read once: its text ranks it, cuts its snippet, and tells
  // whether the tokens of a word of several stand side by side.
  const TSearchIndex::TKeep keep = [&](TSearchHit* hit) {
    if (hit->RecNo < 1) return false;
    // On the last record Eof is set as well: the record number alone tells.
    FTable->SetRecNo(hit->RecNo);
    if (FTable->IsEmpty() || FTable->RecNo() != hit->RecNo) return false;
    if (!RecordSearchText(*FTable, FCodePage, &headword, &text)) return false;
    if (phrase || !hit->InHeadword) hit->InHeadword = HoldsTerms(terms, headword);
    if (hit->InHeadword) hit->Score = SearchHeadClass(headword);
    if (phrase && !hit->InHeadword && !HoldsTerms(terms, headword + "\n" + text)) return false;
    texts.push_back(std::move(text));
    headwords[hit->RecNo] = std::move(headword);
    return true;
  };
  try {
    // One search of the table: its file's stamps are asked at most once for all the hits.
    const TblSearchScope scope(FTable->Handle());
    if (!FIndex.Query(words, PoolFor(limit, terms), &hits, error, keep)) return false;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  std::vector<TSearchResult> ranked;
  if (!RankAndSnip(hits, texts, words, limit, open, close, &ranked, error)) return false;
  for (TSearchResult& r : ranked)
    results->push_back({r.RecNo, headwords[r.RecNo], OneLine(r.Snippet)});
  return true;
}
