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
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage/closest_letters.h"
#include "dictionary/direction_writer.h"
#include "dictionary/source_io.h"
#include "dictionary/text_table.h"

// Receives the entries of all sources and fills both directions.
class TDictionaryBuilder : public TEntrySink {
 public:
  explicit TDictionaryBuilder(TSkipLog* skips);

  // Which direction the entries that follow belong to.
  void SetEnglishRomanian(bool enRo) { enRo_ = enRo; }
  // Whether the entries that follow are also turned around into the other
  // direction (a bilingual source) or kept in their own direction only (an
  // explanatory one, whose translations are definitions in the same language).
  void SetTurnAround(bool turnAround) { turnAround_ = turnAround; }
  // The entries that follow come from the dictionary named name (bilingual: turned
  // around). Once a dictionary is named, every record's article holds one block per
  // dictionary, in the order they were begun, each under its name.
  void BeginSource(const std::string& name, bool bilingual);
  void Entry(std::string_view headword, const std::vector<std::string>& translations,
             std::string_view article) override;
  void Expect(int64_t bytes) override;

  // Frees the tables that serve only while sources are read (texts and
  // terms met before); entries that come after are still taken.
  void DoneReading();

  TDictDirection& EnRo() { return er_; }
  TDictDirection& RoEn() { return re_; }
  // False (error set) when the text of the sources outgrew the arena's 32-bit offsets.
  bool Healthy(std::string* error) const;

 private:
  // Converts UTF-8 text into the arena (what Windows-1250 lacks as its closest
  // letters, for the use given); returns its offset.
  uint32_t Store(std::string_view utf8, TClosestFor use);
  // The Windows-1250 form of UTF-8 text, as Store keeps it (and logs it);
  // throws TBuildRefused when the system cannot convert.
  std::string Converted(std::string_view utf8, TClosestFor use);
  // As Converted for a short translation; empty when the system cannot convert
  // (checked before a build begins).
  std::string ConvertedText(std::string_view utf8);
  uint32_t StoreRaw(std::string_view bytes);  // bytes as they are
  // Stores the UTF-8 texts of a source entry (its short translation only when
  // it is not what ShortOfArticle makes of the article); returns the offset of
  // the first, the headword.
  uint32_t StoreEntry(std::string_view headword, std::string_view shortText,
                      std::string_view article, const std::vector<std::string>& lines,
                      size_t width);
  // Stores bytes once for all the pairs that use them (the terms and notes of
  // the inversion): returns the offset of the same bytes stored before, while
  // the table of them is within its limit (1 text for 128 bytes of the sources).
  uint32_t Interned(std::string_view bytes);
  std::string_view View(uint32_t at) const;

  std::string arena_;
  // Texts of the arena stored once (Interned), found by their bytes.
  TTextTable interned_;
  // What a term of a translation gives the inversion, worked out once for
  // every distinct term without notes (its UTF-8 bytes in termArena_): the interned headword
  // form and note, the key's prefix, or why it gives no headword.
  struct TTermForm {
    enum TKind : uint8_t { Usable, NothingLeft, TooLong };
    uint32_t Utf8 = 0, Key = 0, Note = 0, Prefix = 0, Size = 0;
    TKind Kind = Usable;
    bool Noted = false;
  };
  TTermForm TermForm(std::string_view term);
  std::string termArena_;
  std::vector<TTermForm> termForms_;
  TTextTable termTable_;
  size_t internLimit_ = 1 << 16;
  TSkipLog* skips_;
  bool enRo_ = true;
  bool turnAround_ = true;
  std::vector<TEntrySource> sources_;
  bool overflowed_ = false;
  TDictDirection er_, re_;
};
