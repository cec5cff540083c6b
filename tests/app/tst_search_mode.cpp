// Search in the articles: Ctrl+Shift+F and the menu's item switch the box to full-text
// search of the shown direction's articles; the hits (headword and snippet) cover the
// grid, the first one's entry is shown in the pane with the words marked; Escape or the
// same key goes back to the headword lookup. The fixture's table has no search index:
// every article is read.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTextEdit>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestSearchMode : public QObject {
  Q_OBJECT

  static QListWidget* Hits(const WindowUnderTest& w) { return w.Control<QListWidget>("lstSearchHits"); }
  static QTextEdit* Pane(const WindowUnderTest& w) {
    return w.Control<QTextEdit>("memArticol");
  }
  static void SearchKey(const WindowUnderTest& w) {
    QTest::keyClick(w.form.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  }
  static QStringList Marked(const WindowUnderTest& w) {
    QStringList marked;
    for (const QTextEdit::ExtraSelection& s : Pane(w)->extraSelections())
      marked.append(s.cursor.selectedText());
    return marked;
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void hitsAreListedAndShownWithTheWordsMarked_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("first");   // the first hit's text begins so
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("a word of one article") << "household" << 1 << "casă — "
                                           << QStringList{"household"};
    QTest::newRow("case and diacritics aside") << "ACQUET" << 1 << "acquet — "
                                               << QStringList{"acquet", "acquêt"};
    QTest::newRow("headword first, every place marked") << "casa" << 1 << "casă — "
                                                        << QStringList{"Casă", "casă"};
    QTest::newRow("two words") << "second article" << 100 << "m" << QStringList{"article", "second"};
    QTest::newRow("none") << "zzzz" << 0 << "" << QStringList{};
  }
  void hitsAreListedAndShownWithTheWordsMarked() {
    QFETCH(QString, typed);
    QFETCH(int, hits);
    QFETCH(QString, first);
    QFETCH(QStringList, marked);
    TableFolder tables(false, false);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    SearchKey(w);
    QVERIFY(Hits(w)->isVisible());
    QCOMPARE(Hits(w)->geometry(), w.Grid()->rect());
    w.Type(typed);
    QTRY_COMPARE(Hits(w)->count(), hits);
    if (hits == 0) return;
    QVERIFY(Hits(w)->item(0)->text().startsWith(first));
    QTRY_VERIFY(Pane(w)->toPlainText().startsWith(w.SelectedHeadword()));
    QStringList got = Marked(w);
    got.removeDuplicates();
    std::sort(got.begin(), got.end());
    QCOMPARE(got, marked);
  }

  void escapeOrTheSameKeyGoesBackToTheLookup() {
    TableFolder tables(false, false);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    auto* item = w.Control<QAction>("miSearchArticles");
    QVERIFY(item);
    for (bool byEscape : {true, false}) {
      w.Box()->clear();
      SearchKey(w);
      QVERIFY(item->isChecked());
      w.Type(QStringLiteral("household"));
      QTRY_COMPARE(Hits(w)->count(), 1);
      QTest::keyClick(w.Box(), Qt::Key_Down);  // the browse keys move the hits
      if (byEscape) QTest::keyClick(w.Box(), Qt::Key_Escape);
      else SearchKey(w);
      QVERIFY(!Hits(w)->isVisible());
      QVERIFY(!item->isChecked());
      QVERIFY(w.form->isVisible());  // Escape left the mode, not the window
      QVERIFY(Pane(w)->extraSelections().isEmpty());
      w.Box()->setText(QStringLiteral("m00"));
      QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("m000"));  // the lookup again
    }
    // The menu's item does the same as the key.
    item->trigger();
    QVERIFY(Hits(w)->isVisible());
    item->trigger();
    QVERIFY(!Hits(w)->isVisible());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestSearchMode)
#include "tst_search_mode.moc"
