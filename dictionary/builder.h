// The two directions of a dictionary, built from a stream of source entries.
//
// All text is kept once in one arena: for every source entry its original
// headword, its short translation (only when the article's lines do not make
// it) and its whole article in UTF-8; headwords and terms in Windows-1250
// (what it lacks as its closest letters, base/codepage/closest_letters.h,
// never '?'; an ASCII headword is the entry's own). A direction is an array of
// pairs of offsets into it: an entry gives its own direction one pair and the
// other direction (the inversion) one pair per term of its translations
// (TranslationTerms, translation_text.h), the term as headword; a direction
// sorts and writes its pairs (direction_writer.h).
//
// The entries are worked out in batches on threads of their own (their texts
// converted, their terms found), and stored in the arena in the order they
// came, with what they log, on the thread that hands them over: the result is
// the same as one entry after the other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/codepage/closest_letters.h"
#include "dictionary/direction_writer.h"
#include "dictionary/ordered_parts.h"
#include "dictionary/source_io.h"
#include "dictionary/text_table.h"

// Receives the entries of all sources and fills both directions.
class TDictionaryBuilder : public TEntrySink {
 public:
  explicit TDictionaryBuilder(TSkipLog* skips);

  ~TDictionaryBuilder() override;
  TDictionaryBuilder(const TDictionaryBuilder&) = delete;
  TDictionaryBuilder& operator=(const TDictionaryBuilder&) = delete;
  // Which direction the entries that follow belong to.
  void SetEnglishRomanian(bool enRo);
  // Whether the entries that follow are also turned around into the other
  // direction (a bilingual source) or kept in their own direction only (an
  // explanatory one, whose translations are definitions in the same language).
  void SetTurnAround(bool turnAround);
  // The entries that follow come from the dictionary named name (bilingual: turned
  // around). Once a dictionary is named, every record's article holds one block per
  // dictionary, in the order they were begun, each under its name.
  void BeginSource(const std::string& name, bool bilingual);
  void Entry(std::string_view headword, const std::vector<std::string>& translations,
             std::string_view article) override;
  void Expect(int64_t bytes) override;
  // Stores every entry handed over so far; throws TBuildRefused as Entry does.
  void Flush();

  // Frees the tables that serve only while sources are read (texts and
  // terms met before); entries that come after are still taken.
  void DoneReading();

  TDictDirection& EnRo() { return er_; }
  TDictDirection& RoEn() { return re_; }
  // False (error set) when the text of the sources outgrew the arena's 32-bit offsets.
  bool Healthy(std::string* error) const;

 private:
  struct TBatch;
  struct TWorked;
  // Works out the entries of a batch (WorkOut) on a thread of its own; stores the
  // oldest batch handed over once more than a few wait.
  void HandOver();
  // What an entry gives, worked out without touching the arena or the log.
  TWorked WorkOut(const TBatch& batch) const;
  void WorkOutEntry(std::string_view headword, const std::vector<std::string>& translations,
                    std::string_view article, TWorked* out) const;
  // Stores what WorkOut made: the entries' texts and pairs, and their log, in order.
  void Store(const TWorked& worked);
  // The Windows-1250 form of UTF-8 text, as Store keeps it; what it had to
  // change is logged in *log (else in the skip log); throws TBuildRefused when
  // the system cannot convert.
  std::string Converted(std::string_view utf8, TClosestFor use,
                        TDictDirection::TLogLines* log = nullptr) const;
  // As Converted for a short translation; empty when the system cannot convert
  // (checked before a build begins).
  std::string ConvertedText(std::string_view utf8, TDictDirection::TLogLines* log) const;
  uint32_t StoreRaw(std::string_view bytes);  // bytes as they are
  // Stores bytes once for all the pairs that use them (the terms and notes of
  // the inversion): returns the offset of the same bytes stored before, while
  // the table of them is within its limit (1 text for 128 bytes of the sources).
  // hash: TTextTable::HashOf(bytes).
  uint32_t Interned(std::string_view bytes, uint32_t hash);
  std::string_view View(uint32_t at) const;

  std::string arena_;
  // Texts of the arena stored once (Interned), found by their bytes: the table
  // names a text by its place in internedAt_, which holds its offset in the arena
  // and in internedTexts_, a copy of the texts side by side, so that looking one
  // up reads little memory.
  TTextTable interned_;
  std::string internedTexts_;
  std::vector<std::pair<uint32_t, uint32_t>> internedAt_;
  size_t internLimit_ = 1 << 16;
  TSkipLog* skips_;
  bool enRo_ = true;
  bool turnAround_ = true;
  std::vector<TEntrySource> sources_;
  bool overflowed_ = false;
  TDictDirection er_, re_;
  std::unique_ptr<TBatch> filling_;           // entries not handed over yet
  std::unique_ptr<TOrderedParts<TWorked>> working_;  // batches handed over
};
