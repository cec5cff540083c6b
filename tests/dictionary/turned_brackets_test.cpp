// Turning a direction around keeps brackets whole: no headword of the turned
// direction holds a bracket without its match, and a bracketed note at the
// start or end of a term leaves the headword for its short translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage/codepage.h"
#include "dictd_source.h"
#include "dictionary/translation_text.h"
#include "engine/table_builder.h"
#include "engine/tbl.h"
#include "freedict_tables.h"

namespace {

using TRecords = std::vector<std::pair<std::string, std::string>>;  // headword, short translation

std::string Utf8(const std::string& cp1250) { return ToUtf8(cp1250, "windows-1250"); }

// Whether every ( [ { of text closes, in nesting order, and nothing else closes.
bool Balanced(const std::string& text) {
  std::string open;
  for (char c : text) {
    if (c == '(' || c == '[' || c == '{') open.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
    else if (c == ')' || c == ']' || c == '}') {
      if (open.empty() || open.back() != c) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

// (headword, short translation) of every record of a dictionary table, UTF-8.
TRecords ReadRecords(const std::string& path) {
  TRecords records;
  THandlePtr h;
  if (TblOpen(path, true, false, h) != tblOk || h->Fields.size() < 2) return records;
  std::string image(h->DataSize, '\0');
  auto column = [&](const TFieldDesc& f) {
    std::string text = image.substr(f.Offset, f.FileWidth);
    return Utf8(text.substr(0, text.find('\0')));
  };
  TblFirst(h.get());
  while (TblNext(h.get(), reinterpret_cast<uint8_t*>(image.data()), nullptr) == tblOk)
    records.emplace_back(column(h->Fields[0]), column(h->Fields[1]));
  TblClose(h);
  return records;
}

// The Romanian-English table that mkdict turns around from an English dictd
// dictionary of the entries given (headword, then its translations a line each,
// as FreeDict writes them).
TRecords TurnedAround(const std::vector<std::pair<std::string, std::vector<std::string>>>& entries) {
  tb::TTempDir dir;
  std::vector<std::pair<std::string, std::string>> bodies;
  for (const auto& [headword, translations] : entries) {
    std::string body = headword + "\n";
    for (const std::string& t : translations) body += t + "\n";
    bodies.emplace_back(headword, body);
  }
  WriteDictd(dir, bodies);
  const std::string command = "'" + std::string(VEXA_BIN_DIR) + "/vexa-table' mkdict --en-ro '" +
                              dir.PathOf("d.index") + "' --out '" + dir.PathOf("out") +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {{"mkdict failed", command}};
  return ReadRecords(dir.PathOf("out/re.dat"));
}

TEST(TurnedBrackets, NotesLeaveTheHeadwordAndUnmatchedBracketsSwallowNothing) {
  const TRecords records = TurnedAround({
      // A bracket the source split over lines: joined again, the note with its term.
      {"card",
       {"1. plac\xC4\x83 (hardware)", "2. cartel\xC4\x83 (telefonic\xC4\x83", "3. de metrou",
        "4. de acces)", "5. carte (de debit", "6. de credit"}},
      // Nested brackets and square brackets stay whole.
      {"nest", {"cuib (de p\xC4\x83s\xC4\x83ri (mici)), [fig.] ad\xC4\x83post"}},
      // A bracket never closed, or closed and never opened, swallows nothing after it.
      {"open", {"deschis (larg, liber; gol"}},
      {"close", {"\xC3\xAEnchis), sf\xC3\xA2r\xC5\x9Fit"}},
      {"cross", {"(a [b) c, d]"}},
  });
  const TRecords expected = {
      {"ad\xC4\x83post", "nest [fig.]"},
      {"c", "cross (a b)"},  // "(a [b) c" with its brackets matched: "(a b) c"
      {"carte", "card (de debit)"},
      {"cartel\xC4\x83", "card (telefonic\xC4\x83, de metrou, de acces)"},
      {"cuib", "nest (de p\xC4\x83s\xC4\x83ri (mici))"},
      {"d", "cross"},
      {"de credit", "card"},
      {"deschis", "open (larg)"},
      {"gol", "open"},
      {"liber", "open"},
      {"plac\xC4\x83", "card (hardware)"},
      {"sf\xC3\xA2r\xC5\x9Fit", "close"},
      {"\xC3\xAEnchis", "close"},
  };
  EXPECT_EQ(records, expected);
}

TEST(TurnedBrackets, AnyMixOfBracketsComesOutMatchedWithItsLettersKept) {
  std::mt19937 random(29);  // a fixed seed: the same texts every run
  const std::string alphabet = "()[]{}  ab,;";
  for (int n = 0; n < 5000; ++n) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string balanced = text;
    BalanceBrackets(&balanced);
    EXPECT_TRUE(Balanced(balanced)) << text << " gives " << balanced;
    auto letters = [](const std::string& s) {
      std::string kept;
      std::copy_if(s.begin(), s.end(), std::back_inserter(kept),
                   [](char c) { return c == 'a' || c == 'b' || c == ',' || c == ';'; });
      return kept;
    };
    EXPECT_EQ(letters(balanced), letters(text)) << text;
  }
}

TEST(TurnedBrackets, EveryHeadwordTurnedFromFreeDictEngRomIsBalanced) {
  const tb::TTempDir* tables = FreeDictTables();
  if (!tables)
    GTEST_SKIP() << "needs " << kFreeDictEngRom
                 << " (Debian's dict-freedict-eng-rom) and vexa-table to build from it";
  const TRecords records = ReadRecords(tables->PathOf("re.dat"));
  ASSERT_GT(records.size(), 1000u);
  for (const auto& [headword, shortText] : records)
    EXPECT_TRUE(Balanced(headword)) << headword << " \u2014 " << shortText;
  // The term the source split inside its brackets is one headword again.
  EXPECT_NE(std::find(records.begin(), records.end(),
                      TRecords::value_type("cartel\xC4\x83", "card (telefonic\xC4\x83, de metrou, "
                                                             "de acces)")),
            records.end());
}

}  // namespace

// The short translation of a turned-around term: its source headword as the table
// stores it, then the note the term had there; the same term from one entry with no
// note, then with each note in the order the entry gives them.
TEST(TurnedBrackets, ATurnedTermShowsItsSourceHeadwordStoredAndItsNotes) {
  const TRecords records = TurnedAround({
      {"caf\xC3\xA9", {"cafenea"}},                      // é: a letter of Windows-1250
      {"na\xC3\xAFve", {"naiv (fam.)", "naiv"}},        // ï: not one, stored as i
      {"bar", {"tejghea (rar), tejghea (tehn.)"}},
  });
  const TRecords expected = {
      {"cafenea", "caf\xC3\xA9"},
      {"naiv", "naive; naive (fam.)"},
      {"tejghea", "bar (rar); bar (tehn.)"},
  };
  EXPECT_EQ(records, expected);
}
