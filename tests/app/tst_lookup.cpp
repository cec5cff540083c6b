// Looking words up in the window: typing, the empty box, the direction switch, the
// browse keys while the caret stays in the box, and what the box refuses.
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

// Drives the real window through simulated keys and clicks and reads back what the box, grid and
// status line show. A test builds a folder of tables, opens a window on its path, shows it and
// then types, so a lookup runs through the same path as for a user. The folder is declared before
// the window, so it is destroyed after it and the tables outlive their reader. The two tests with
// a "_data" partner take their inputs row by row from it.
class TestLookup : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  // Qt Test runs this before each test and each data row, so column shares or a direction stored
  // by one window don't reach the next. A missing file makes the removal return false, which does
  // no harm.
  void init() { QFile::remove(SettingsFile()); }

  // Typed and expected box text are separate columns because the box changes capitals. With enRo
  // false the window stays in its starting direction, Romanian-English.
  void typingPositionsOnTheFirstMatchingHeadword_data() {
    QTest::addColumn<bool>("enRo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("translation");
    QTest::newRow("one letter") << false << "c"
                                << "c"
                                << "casă"
                                << "house";
    // One more letter moves the selection on: "c" stops at "casă", "ce" passes it and stops at
    // "ceas".
    QTest::newRow("prefix of the second match") << false << "ce"
                                                << "ce"
                                                << "ceas"
                                                << "clock";
    QTest::newRow("whole word with a diacritic") << false << "acasă"
                                                 << "acasă"
                                                 << "acasă"
                                                 << "home";
    // The typed letter has a comma below and the stored one a cedilla, two different code points.
    // The match must treat them as equal, yet the box keeps the character as typed.
    QTest::newRow("comma-below s finds the cedilla headword") << false << "șc"
                                                              << "șc"
                                                              << "şcoală"
                                                              << "school";
    QTest::newRow("capitals arrive in lower case") << false << "ȚA"
                                                   << "ța"
                                                   << "ţară"
                                                   << "country";
    QTest::newRow("digits") << false << "1"
                            << "1"
                            << "1 decembrie"
                            << "national day";
    QTest::newRow("en-ro") << true << "hou"
                           << "hou"
                           << "house"
                           << "casă";
    // Pairs with the row above: "ho" stops at "home", which comes before "house", and the third
    // letter rules "home" out.
    QTest::newRow("en-ro shorter prefix") << true << "ho"
                                          << "ho"
                                          << "home"
                                          << "acasă";
    QTest::newRow("en-ro capitals") << true << "SCH"
                                    << "sch"
                                    << "school"
                                    << "şcoală";
  }
  void typingPositionsOnTheFirstMatchingHeadword() {
    QFETCH(bool, enRo);
    QFETCH(QString, typed);
    QFETCH(QString, boxText);
    QFETCH(QString, headword);
    QFETCH(QString, translation);
    TableFolder tables;
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    // The direction is set before typing, so the text is looked up in the table under test from
    // its first letter.
    if (enRo) w.EnRo()->click();
    w.Box()->setFocus();
    w.Type(typed);
    QCOMPARE(w.Box()->text(), boxText);
    QCOMPARE(w.SelectedHeadword(), headword);
    QCOMPARE(w.SelectedTranslation(), translation);
  }

  // An empty box acts as if "a" were typed, both at start and after the text is deleted.
  void emptyBoxLooksUpA() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));  // not "1 decembrie", the first record
    w.Box()->setFocus();
    w.Type("z");
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
    // Deleting the last letter must start a new lookup; otherwise the grid would stay on "zi".
    QTest::keyClick(w.Box(), Qt::Key_Backspace);
    QCOMPARE(w.Box()->text(), QString());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));
  }

  void switchingDirectionKeepsTheTextAndLooksItUpInTheOtherTable() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    w.Type("c");
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    w.EnRo()->click();
    QCOMPARE(w.Box()->text(), QStringLiteral("c"));
    QCOMPARE(w.FirstTitle(), QStringLiteral("English"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("clock"));
    // Appends to the kept "c", giving "co", which moves from "clock" to "country".
    w.Type("o");
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("country"));
    w.RoEn()->click();
    QCOMPARE(w.Box()->text(), QStringLiteral("co"));
    QCOMPARE(w.FirstTitle(), QStringLiteral("Romanian"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));  // no "co...": the grid stays
  }

  // The share is kept as a percentage per direction, starting at 50, and the second column takes
  // what is left of the viewport.
  void eachDirectionRemembersItsProportion() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    TDBGrid* grid = w.Grid();
    const int width = grid->width();
    QCOMPARE(grid->ColumnWidth(0), width * 50 / 100);
    QCOMPARE(grid->ColumnWidth(1), grid->viewport()->width() - grid->ColumnWidth(0));
    QVERIFY(!grid->horizontalScrollBar()->isVisible());  // nothing to scroll sideways into

    // The user drags the first border; the share is read back in whole percent.
    grid->SetColumnWidth(0, 260);
    // Setting the width stands for the drag and this release for its end. Both come before the
    // direction switch, which replaces the widths.
    w.ReleaseMouseOverGrid();
    // Adding half the width rounds to the nearest percent. In a grid 580 wide, 260 pixels is 44.8
    // %, so 45, and the column returns at 261 pixels, not 260. That is why the later checks
    // compute from the share.
    const int roShare = (260 * 100 + width / 2) / width;
    w.EnRo()->click();
    QCOMPARE(grid->ColumnWidth(0), width * 50 / 100);  // EN->RO keeps its own share
    grid->SetColumnWidth(0, 420);
    w.ReleaseMouseOverGrid();
    const int enShare = (420 * 100 + width / 2) / width;

    w.RoEn()->click();
    QCOMPARE(grid->ColumnWidth(0), width * roShare / 100);
    QCOMPARE(grid->ColumnWidth(1), grid->viewport()->width() - grid->ColumnWidth(0));
    w.EnRo()->click();
    QCOMPARE(grid->ColumnWidth(0), width * enShare / 100);
    QCOMPARE(grid->ColumnWidth(1), grid->viewport()->width() - grid->ColumnWidth(0));
  }

  void browseKeysMoveTheGridWhileFocusAndTextStayInTheBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("startTyped");
    QTest::addColumn<QString>("expected");  // headword, or "page" for start + visible rows
    QTest::newRow("down") << int(Qt::Key_Down) << "ac"
                          << "acasă";
    QTest::newRow("up") << int(Qt::Key_Up) << "ac"
                        << "abandon";
    // Paging down starts in the "m0" words and paging up in the "m1" words, so a page fits in the
    // numbered run in either direction.
    QTest::newRow("page down") << int(Qt::Key_PageDown) << "m0"
                               << "page";
    QTest::newRow("page up") << int(Qt::Key_PageUp) << "m1"
                             << "page";
  }
  void browseKeysMoveTheGridWhileFocusAndTextStayInTheBox() {
    QFETCH(int, key);
    QFETCH(QString, startTyped);
    QFETCH(QString, expected);
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    // A widget has focus only while its window is active, so activation comes before the focus
    // check.
    QApplication::setActiveWindow(w.form.get());
    w.Box()->setFocus();
    QTRY_VERIFY(w.Box()->hasFocus());
    w.Type(startTyped);
    const QString startWord = w.SelectedHeadword();
    const int cursor = w.Box()->cursorPosition();
    // The page length depends on how many rows fit, so the expected word is worked out here. From
    // "m100" with 12 visible rows, Page Up should reach "m088"; the number is padded to three
    // digits.
    if (expected == "page") {
      const int rows = w.Grid()->VisibleRowCount();
      const int start = startWord.mid(1).toInt();
      expected = QStringLiteral("m%1").arg(start + (key == Qt::Key_PageDown ? rows : -rows), 3, 10,
                                           QLatin1Char('0'));
    }
    QTest::keyClick(w.Box(), Qt::Key(key));
    QCOMPARE(w.SelectedHeadword(), expected);
    QVERIFY(w.Box()->hasFocus());
    QCOMPARE(w.Box()->text(), startTyped);
    // An unmoved caret shows that the box did not also act on the key.
    QCOMPARE(w.Box()->cursorPosition(), cursor);
  }

  // The box holds at most 59 characters; a further one is dropped and the text stays whole.
  void escapeAndASixtiethCharacterNeverReachTheBox() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    const QString fiftyNine(59, QLatin1Char('m'));
    w.Type(fiftyNine);
    QCOMPARE(w.Box()->text(), fiftyNine);
    w.Type("x");
    QCOMPARE(w.Box()->text(), fiftyNine);
    w.Box()->setText("ceas");
    QTest::keyClick(w.Box(), Qt::Key_Escape);
    // Sends the escape character as text under an unknown key code, so a check on the key code
    // alone would let it through.
    QTest::sendKeyEvent(QTest::Click, w.Box(), Qt::Key_unknown, QStringLiteral("\x1b"),
                        Qt::NoModifier);
    QCOMPARE(w.Box()->text(), QStringLiteral("ceas"));
  }

  void pastedTextIsLowerCasedAndCut() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    // Inserting bypasses the key events, so lower-casing and the limit must hold here too: 4 + 70
    // characters are cut to 59, leaving 55 of the x's.
    w.Box()->insert(QStringLiteral("CEAS") + QString(70, QLatin1Char('X')));
    QCOMPARE(w.Box()->text(), QStringLiteral("ceas") + QString(55, QLatin1Char('x')));
  }

  void altSMovesTheFocusToTheBox() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    // Shortcuts are matched in the active window, so the key must wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTRY_VERIFY(w.Grid()->hasFocus());  // first in tab order
    // The key goes to the form, not the box, so the focus can move only through the shortcut.
    QTest::keyClick(w.form.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(w.Box()->hasFocus());
  }

  void altEAndAltRSwitchTheDirection() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.Box()->setFocus();
    // "c" has a match in both tables, so the headword shows that the switch also ran the lookup.
    w.Type("c");
    QTest::keyClick(w.form.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(w.EnRo()->isChecked());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("clock"));
    QTest::keyClick(w.form.get(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(w.RoEn()->isChecked());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
  }

  // Nothing found says so beside the buttons; the list stays on the entry it stood on.
  void nothingFoundSaysSoAndTheListStays() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    w.Type(QStringLiteral("ce"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
    auto* status = w.Control<QLabel>("lblForms");
    QCOMPARE(status->text(), QString());
    // Makes the text "ceq", which has no match; the message quotes the whole text, not the last
    // letter.
    w.Type(QStringLiteral("q"));
    QCOMPARE(status->text(), QStringLiteral("No entry begins with \u201cceq\u201d"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
    // Back at "ce" there is a match again, so the message must be cleared and not linger.
    QTest::keyClick(w.Box(), Qt::Key_Backspace);
    QCOMPARE(status->text(), QString());
  }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it, or the test would not link.
VEXA_OFFSCREEN_TEST_MAIN(TestLookup)
#include "tst_lookup.moc"
