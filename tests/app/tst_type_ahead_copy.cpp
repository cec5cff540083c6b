// Typing from the list and copying out of the window: a printable character typed while
// the grid has the focus goes to the end of the search box and the focus follows it;
// Ctrl+C in the grid copies "headword<TAB>translation", in the box it copies the box's
// selection; a cell too narrow for its text shows the whole text as a tooltip.
#include <QClipboard>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestTypeAheadCopy : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  // Qt Test runs this before each data row too, so no window starts with what an earlier one
  // saved.
  void init() { QFile::remove(SettingsFile()); }

  void theGridHasTheFocusAtStartAndTypingMovesItToTheBox() {
    TableFolder tables;
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // hasFocus() is true only inside the active window, hence the wait for activation before it.
    QTRY_VERIFY(w.Grid()->hasFocus());
    // Typed as the keyboard would: to the widget that has the focus.
    QCOMPARE(QApplication::focusWidget(), w.Grid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::NoModifier);
    QTRY_VERIFY(w.Box()->hasFocus());
    QCOMPARE(w.Box()->text(), QStringLiteral("c"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    // The focus has moved, so the second key goes straight to the box; "ce" then moves the
    // selection from "casă" on to "ceas".
    QTest::keyClick(w.Box(), Qt::Key_E);
    QCOMPARE(w.Box()->text(), QStringLiteral("ce"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
  }

  void typedCharactersAreAppendedAsTheBoxWouldTakeThem_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("appended") << "ca" << false << "s"
                              << "cas";
    // A line edit replaces its selection when typed into, which would leave "s"; the grid's route
    // has to keep "ca".
    QTest::newRow("appended, not replacing a selection") << "ca" << true << "s"
                                                         << "cas";
    QTest::newRow("capital arrives in lower case") << "" << false << "Ţ"
                                                   << "ţ";
    // The comma-below letter stays as typed in the box; it is not turned into the cedilla letter
    // of the row above.
    QTest::newRow("comma-below t") << "" << false << "ț"
                                   << "ț";
    QTest::newRow("space") << "1" << false << " "
                           << "1 ";
    QTest::newRow("digit") << "" << false << "1"
                           << "1";
  }
  void typedCharactersAreAppendedAsTheBoxWouldTakeThem() {
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    w.Box()->setText(before);
    // With the cursor at 0 an insertion at the cursor would give "sca", so only a true append
    // yields "cas".
    w.Box()->setCursorPosition(0);
    if (selectAll) w.Box()->selectAll();
    w.Grid()->setFocus();
    // The key code says nothing here, so the grid can go only by the event's text; this also lets
    // letters such as "ț" be sent.
    QTest::sendKeyEvent(QTest::Click, w.Grid(), Qt::Key_unknown, typed, Qt::NoModifier);
    QCOMPARE(w.Box()->text(), after);
    // The cursor must end behind the new character, or the next one typed would land in front of
    // it.
    QCOMPARE(w.Box()->cursorPosition(), after.size());
  }

  void keysThatAreNotCharactersStayWithTheGrid() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.Grid()->setFocus();
    QTRY_VERIFY(w.Grid()->hasFocus());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));
    QTest::keyClick(w.Grid(), Qt::Key_Down);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abandon"));
    // C and X are letters, but with Ctrl or Alt they are commands and must not reach the box; F5
    // has no character at all.
    QTest::keyClick(w.Grid(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(w.Grid(), Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(w.Grid(), Qt::Key_F5);
    QCOMPARE(w.Box()->text(), QString());
    QVERIFY(w.Grid()->hasFocus());
  }

  void ctrlCInTheGridCopiesTheSelectedRow() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setText(QStringLiteral("șc"));
    QApplication::clipboard()->clear();
    w.Grid()->setFocus();
    QTest::keyClick(w.Grid(), Qt::Key_C, Qt::ControlModifier);
    // The copy writes ș with the comma below, as the pane shows it (the table stores ş).
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("școală\tschool"));
    w.EnRo()->click();
    w.Box()->setText(QStringLiteral("hou"));
    QTest::keyClick(w.Grid(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("house\tcasă"));
    QCOMPARE(w.Grid()->SelectedRowText(), QStringLiteral("house\tcasă"));
  }

  void ctrlCInTheBoxCopiesItsSelection() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    w.Box()->setText(QStringLiteral("ceas"));
    // Start 1, length 2: the "ea" of "ceas".
    w.Box()->setSelection(1, 2);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w.Box(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ea"));
    QCOMPARE(w.Box()->text(), QStringLiteral("ceas"));
  }

  void aCutCellShowsItsWholeTextAsATooltip() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    TDBGrid* grid = w.Grid();
    // The first column ends at 12 pixels, so x = 10 below lies in it and x = 100 in the second.
    grid->SetColumnWidth(0, 12);
    grid->SetColumnWidth(1, 400);
    // Repeats the grid's own row height; if the two differ, y may point at another row. With a
    // font height of 15 a row is 18 high and the middle of row 0 is y = 9.
    const int rowHeight = grid->fontMetrics().height() + 3;
    const int y = grid->SelectedRow() * rowHeight + rowHeight / 2;
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));
    QCOMPARE(grid->CutCellText(QPoint(10, y)), QStringLiteral("abac"));  // cut at 12 pixels
    QCOMPARE(grid->CutCellText(QPoint(100, y)), QString());              // "abacus" fits
    // Below the viewport there is no cell, hence no text.
    QCOMPARE(grid->CutCellText(QPoint(10, grid->viewport()->height() + 50)), QString());
    QHelpEvent tip(QEvent::ToolTip, QPoint(10, y), grid->viewport()->mapToGlobal(QPoint(10, y)));
    QApplication::sendEvent(grid->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("abac"));
  }
};

// The class with Q_OBJECT is declared in this source file, so its moc code has to be included
// after it.
VEXA_OFFSCREEN_TEST_MAIN(TestTypeAheadCopy)
#include "tst_type_ahead_copy.moc"
