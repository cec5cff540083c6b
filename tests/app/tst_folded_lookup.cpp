// The window's lookup without diacritics: exact first, then through the folded side
// index beside each table; the grid stays where it is when neither finds the text; the
// direction switch follows the same rule; tables without the folded index look up
// exactly, as before.
#include <QtTest>
#include <string_view>
#include <vector>

#include "dataset/fold.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

// Rows stand in the order the table keeps them. mâna comes before măna so that "mana", which fits
// both once folded, has a definite first. sb is there so that "s" has an exact match and must not
// go on to şa. The headwords use the cedilla ş, while some cases type the comma-below letter.
TEntries FoldRoEn() {
  return {{"abac", "abacus"},   {"fisc", "treasury"}, {"fişier", "file"}, {"fişă", "card"},
          {"mâna", "hand 1"},   {"măna", "hand 2"},   {"sb", "plain s"},  {"şa", "saddle"},
          {"şcoală", "school"}, {"ţară", "country"},  {"zi", "day"}};
}

TEntries FoldEnRo() {
  return {{"apple", "măr"}, {"café", "cafenea"}, {"föhn", "föhn"}, {"school", "şcoală"}};
}

struct FoldTables {
  // Pass false to leave out the folded index for both directions. The outcome of the writes is
  // gathered in ok, which the tests check before they open a window on the folder. Declare this
  // ahead of the window in a test: the temporary folder is deleted with it, and the window has to
  // go first.
  explicit FoldTables(bool withFolded = true) {
    ok = WriteRoEn(dir.path(), FoldRoEn()) == tblOk && WriteEnRo(dir.path(), FoldEnRo()) == tblOk;
    if (withFolded)
      ok = ok && WriteFolded(dir.path(), "re") &&
           WriteFolded(dir.path(), "er");
  }
  QTemporaryDir dir;
  bool ok = false;
};

}  // namespace

class TestFoldedLookup : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  // The box is typed into letter by letter, so the expected headword is where the last successful
  // lookup left the grid. "scoalax" ends on şcoală because "scoala" found it and the x found
  // nothing; without the folded index "fisi" ends on fisc, reached by "fis".
  void theRule_data() {
    QTest::addColumn<bool>("folded");  // the folded side index is there
    QTest::addColumn<bool>("enRo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("headword");
    const struct {
      const char* name;
      bool folded, enRo;
      const char* typed;
      const char* headword;
    } rows[] = {
        {"exact wins over folded", true, false, "s", "sb"},
        {"exact prefix", true, false, "fis", "fisc"},
        {"folded when nothing begins exactly", true, false, "fisi", "fişier"},
        {"folded, last letter", true, false, "fisa", "fişă"},
        {"folded ties: first in the table", true, false, "mana", "mâna"},
        {"exact with the diacritic typed", true, false, "măna", "măna"},
        {"comma-below s: exact", true, false, "școală", "şcoală"},
        {"without diacritics", true, false, "scoala", "şcoală"},
        {"capitals", true, false, "SCOALA", "şcoală"},
        {"capital with comma", true, false, "ȚARA", "ţară"},
        {"neither: the grid stays", true, false, "scoalax", "şcoală"},
        {"neither from the start: the grid stays", true, false, "x", "abac"},
        {"longer than the field: the grid stays", true, false,
         "fisier-fisier-fisier-fisier-fisier-fisier", "fişier"},
        {"en-ro: e acute", true, true, "cafe", "café"},
        {"en-ro: diaeresis", true, true, "fohn", "föhn"},
        {"en-ro: exact", true, true, "sch", "school"},
        {"no folded index: exact only", false, false, "fisi", "fisc"},
        {"no folded index: exact still", false, false, "şc", "şcoală"},
        {"no folded index: en-ro, the grid stays", false, true, "cafex", "café"},
        {"no folded index: en-ro stays on the last match", false, true, "fohn", "föhn"},
    };
    for (const auto& r : rows)
      QTest::newRow(r.name) << r.folded << r.enRo << QString::fromUtf8(r.typed)
                            << QString::fromUtf8(r.headword);
  }
  void theRule() {
    QFETCH(bool, folded);
    QFETCH(bool, enRo);
    QFETCH(QString, typed);
    QFETCH(QString, headword);
    FoldTables tables(folded);
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.dir.path());
    QVERIFY(w.Show());
    // Switched before anything is typed, so that the first letter is already looked up in the
    // chosen table.
    if (enRo) w.EnRo()->click();
    w.Box()->setFocus();
    w.Type(typed);
    QCOMPARE(w.SelectedHeadword(), headword);
  }

  // A switch looks up the whole text in the box at once, not letter by letter. "scoala" gets no
  // further than school in EN-RO, yet after the switch its full text reaches şcoală through the
  // folded index.
  void theDirectionSwitchFollowsTheRule() {
    FoldTables tables;
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.dir.path());
    QVERIFY(w.Show());
    w.EnRo()->click();
    w.Box()->setFocus();
    w.Type("scoala");
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("school"));  // "sc", then the grid stays
    w.RoEn()->click();
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("şcoală"));
    w.Box()->setText(QStringLiteral("cafe"));
    w.EnRo()->click();
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("café"));
  }

  // Two landings count as found: a headword that begins with the folded text as typed, since exact
  // matches go first, or one that folds to the same text. So măna, typed as "mana", may land on
  // mâna.
  void everyHeadwordTypedWithoutDiacriticsIsFound() {
    FoldTables tables;
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.dir.path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    for (const auto& entry : FoldRoEn()) {
      // Folding works on the ANSI bytes, so both the typed word and the headword landed on are
      // converted before they are compared.
      const std::string folded = FoldText(ToAnsiText(entry.first).toStdString());
      w.Box()->clear();
      w.Type(FromAnsiText(folded));
      const std::string landed = ToAnsiText(w.SelectedHeadword()).toStdString();
      QVERIFY2(landed.rfind(folded, 0) == 0 || FoldText(landed) == folded,
               qPrintable(entry.first + QStringLiteral(" -> ") + w.SelectedHeadword()));
    }
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestFoldedLookup)
#include "tst_folded_lookup.moc"
