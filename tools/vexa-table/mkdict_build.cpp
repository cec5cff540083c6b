/*
 * Gathers the entries of one dictionary direction in memory and writes them as a Paradox table
 * with its indexes. Add converts and checks each entry and merges it into words_, keyed by the
 * lower-case headword. Write then packs each headword's translations into records and, once the
 * table is finished, has WriteFolded build the folded index from the same keys. The counters in
 * stats_ are updated along the way.
 */
#include "tools/vexa-table/mkdict_build.h"

#include <algorithm>
#include <cstring>

#include "dataset/alp_table.h"
#include "tools/vexa-table/mkdict_fold.h"
#include "tools/vexa-table/mkdict_progress.h"
#include "tools/vexa-table/mkdict_text.h"

namespace {

constexpr const char* kJoin = "; ";

// Converts text, logging a character Windows-1250 lacks.
std::string Convert(const std::string& utf8, TSkipLog* skips) {
  std::string lacking;
  std::string out = ToDictText(utf8, &lacking);
  if (!lacking.empty())
    skips->Add("character Windows-1250 lacks, stored as '?'", lacking + " in \"" + utf8 + "\"");
  return out;
}

// Pieces of one translation no longer than width, cut at blanks where one is near.
std::vector<std::string> SplitLong(std::string text, size_t width) {
  std::vector<std::string> pieces;
  while (text.size() > width) {
    // The search starts at index width, so a blank just after a full piece counts: with width 10,
    // "abcdefghij kl" gives "abcdefghij" and "kl". A blank in the first half is passed over for a
    // hard cut at width, which avoids very short pieces. The width must be above zero, or text
    // would never shrink.
    size_t cut = text.rfind(' ', width);
    if (cut == std::string::npos || cut < width / 2) cut = width;
    pieces.push_back(text.substr(0, cut));
    text.erase(0, cut < text.size() && text[cut] == ' ' ? cut + 1 : cut);
  }
  if (!text.empty()) pieces.push_back(text);
  return pieces;
}

}  // namespace

TDirectionLayout EnglishRomanianLayout() {
  return {"er.dat", "er.dx", {"ENGLEZA", pxtAlpha, 31}, {"ROMANA", pxtAlpha, 70}};
}

TDirectionLayout RomanianEnglishLayout() {
  return {"re.dat", "re.dx", {"ROMANA", pxtAlpha, 32}, {"ENGLEZA", pxtAlpha, 75}};
}

std::vector<std::string> PackTranslations(const std::vector<std::string>& texts, size_t width,
                                          int64_t* splitTexts) {
  std::vector<std::string> records;
  std::string current;
  const size_t joinSize = std::strlen(kJoin);
  for (const std::string& text : texts) {
    auto pieces = SplitLong(text, width);
    if (pieces.size() > 1) ++*splitTexts;
    for (const std::string& piece : pieces) {
      if (current.empty()) {
        current = piece;
      } else if (current.size() + joinSize + piece.size() <= width) {
        // The separator counts too: at width 70, a current record of 40 bytes takes a piece of 28
        // (40 + 2 + 28), but one of 29 starts the next record.
        current += kJoin + piece;
      } else {
        records.push_back(std::move(current));
        current = piece;
      }
    }
  }
  // An empty list still yields one empty record, so Write can subtract one from the count without
  // going negative.
  if (!current.empty() || records.empty()) records.push_back(std::move(current));
  return records;
}

void TDirectionBuilder::Add(const std::string& headword,
                            const std::vector<std::string>& translations, TSkipLog* skips) {
  if (headword.empty()) {
    skips->Add("entry without a headword", translations.empty() ? "" : translations.front());
    return;
  }
  if (translations.empty()) {
    skips->Add("entry without a translation (" + layout_.TableFile + ")", headword);
    return;
  }
  // Converted before the length test because the field size counts stored bytes: "ă" takes two
  // bytes in UTF-8 but one in Windows-1250.
  std::string key = LowerDictText(Convert(headword, skips));
  if (key.size() > layout_.Key.Size) {
    skips->Add("headword longer than " + std::to_string(layout_.Key.Size) + " bytes (" +
                   layout_.TableFile + ")",
               headword);
    return;
  }
  // Headwords that differ only in case share one entry: "Casa" after "casa" raises both Entries
  // and Merged and adds its translations to the first.
  auto [it, fresh] = words_.try_emplace(std::move(key));
  ++stats_.Entries;
  if (!fresh) ++stats_.Merged;
  // A translation met again, in any case, is kept once in its first form.
  for (const std::string& t : translations) {
    std::string text = Convert(t, skips);
    if (it->second.Seen.insert(LowerDictText(text)).second)
      it->second.Texts.push_back(std::move(text));
  }
}

TResult TDirectionBuilder::Write(const std::string& dir) {
  TPdxTableDef def;
  def.TableName = layout_.TableFile;
  def.Fields = {layout_.Key, layout_.Text};
  TPdxTableWriter writer;
  TResult r = writer.Create(dir + "/" + layout_.TableFile, dir + "/" + layout_.IndexFile, def);
  std::vector<uint8_t> record(writer.RecordSize());
  TProgress progress("writing " + layout_.TableFile, static_cast<int64_t>(words_.size()));
  int64_t done = 0;
  for (auto it = words_.begin(); r == tblOk && it != words_.end(); ++it, progress.Advance(++done)) {
    auto texts = PackTranslations(it->second.Texts, layout_.Text.Size, &stats_.SplitTexts);
    ++stats_.Headwords;
    // Counts the records beyond the first: a headword packed into three adds 2.
    stats_.Overflow += static_cast<int64_t>(texts.size()) - 1;
    for (size_t i = 0; r == tblOk && i < texts.size(); ++i) {
      // The buffer is reused, so it is cleared first; otherwise the tail of a longer earlier value
      // would stay behind a shorter one.
      std::fill(record.begin(), record.end(), 0);
      // Each record of a headword repeats the key. Both copies stay inside their fields because
      // Add refuses longer keys and PackTranslations keeps texts within Text.Size.
      std::memcpy(record.data(), it->first.data(), it->first.size());
      std::memcpy(record.data() + layout_.Key.Size, texts[i].data(), texts[i].size());
      r = writer.Add(record.data());
      if (r == tblOk) ++stats_.Records;
    }
  }
  if (r == tblOk) r = writer.Finish();
  return r == tblOk ? WriteFolded(dir) : r;
}

TResult TDirectionBuilder::WriteFolded(const std::string& dir) const {
  std::vector<std::string_view> headwords;
  headwords.reserve(words_.size());
  // The views point into the keys of words_, which must not change until the index is written.
  for (const auto& entry : words_) headwords.push_back(entry.first);
  const std::string table = FoldedTableName(layout_.TableFile);
  return WriteFoldedIndex(headwords, dir + "/" + table, dir + "/" + IndexFileName(table), 0);
}
