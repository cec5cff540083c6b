// The keyboard as a user meets it: the direction shortcuts leave the typing in the box, and
// Escape closes the topmost open thing first (the suggestions, the popup) before it sends the
// window away.
#include <QApplication>
#include <QListWidget>
#include <QtTest>

#include "app/frm_word_popup.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

// Types text into whichever control has the keyboard focus, as the keyboard would.
void TypeIntoFocus(const QString& text) {
  // The focus is asked for again at each letter, so if a shortcut moved it away the rest of the
  // word would miss the box, as it would for a user. The character travels as the event's text, so
  // no key code is needed for it.
  for (QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

}  // namespace

// Sends keys to a real, active window and checks where the focus ends up and which part closes.
// Focus exists only in an active window, hence ShowActive in these tests. In the Escape tests one
// press must close one thing and leave the window open.
class TestKeysAndEscape : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void directionShortcutsLeaveTheTypingInTheBox_data() {
    QTest::addColumn<int>("shortcut");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<QString>("headword");
    // "hou" before the shortcut and "se" after it must join to house. In the other row "cas" is
    // enough to reach casă, so nothing is typed afterwards.
    QTest::newRow("Alt+E") << int(Qt::Key_E) << "se"
                           << "house";
    QTest::newRow("Alt+R") << int(Qt::Key_R) << ""
                           << "casă";
  }
  void directionShortcutsLeaveTheTypingInTheBox() {
    QFETCH(int, shortcut);
    QFETCH(QString, typedAfter);
    QFETCH(QString, headword);
    TableFolder tables;
    // Starts the window in the direction opposite to the shortcut's, so that the key has something
    // to change. The settings must be written before the window is made.
    WriteSettings("[DicMain]\nER=" + QByteArray(shortcut == Qt::Key_R ? "1" : "0") + "\n");
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    w.Box()->setFocus();
    TypeIntoFocus(shortcut == Qt::Key_E ? QStringLiteral("hou") : QStringLiteral("cas"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(shortcut), Qt::AltModifier);
    QTRY_VERIFY((shortcut == Qt::Key_E ? w.EnRo() : w.RoEn())->isChecked());
    QVERIFY(w.Box()->hasFocus());
    TypeIntoFocus(typedAfter);
    QCOMPARE(w.Box()->text(),
             (shortcut == Qt::Key_E ? QStringLiteral("hou") : QStringLiteral("cas")) + typedAfter);
    QCOMPARE(w.SelectedHeadword(), headword);
  }

  void escapeClosesTheSuggestionsBeforeTheWindow() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    QListWidget* list = nullptr;  // made once the window's first screen has been painted
    QTRY_VERIFY((list = w.Control<QListWidget>("lstSuggest")) != nullptr);
    // The suggestions as the word-form thread would give them.
    list->addItem(QStringLiteral("casă"));
    // Shown by hand, so the test does not depend on the thread or its timing.
    w.Control<QWidget>("pnlSuggest")->show();
    w.Box()->setFocus();
    QTest::keyClick(w.Box(), Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(w.form->isVisible() && !w.form->isMinimized());
    QTest::keyClick(w.Box(), Qt::Key_Escape);
    // Either minimised or hidden counts as sent away.
    QTRY_VERIFY(w.form->isMinimized() || !w.form->isVisible());
  }

  void escapeInTheSuggestionsClosesThemAndTheBoxHasTheFocus() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    QListWidget* list = nullptr;
    QTRY_VERIFY((list = w.Control<QListWidget>("lstSuggest")) != nullptr);
    list->addItem(QStringLiteral("casă"));
    w.Control<QWidget>("pnlSuggest")->show();
    w.Box()->setFocus();
    // Down carries the focus from the box into the list, so the Escape below is handled by the
    // list and has to hand the focus back.
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QVERIFY(w.Box()->hasFocus());
    QVERIFY(w.form->isVisible() && !w.form->isMinimized());
  }

  void escapeClosesThePopupBeforeTheWindow() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("house")));
    TfrmWordPopup* popup = WordPopupWindow();
    QVERIFY(popup && popup->isVisible());
    // The key goes to the box of the main window, not to the popup, so it is the window that must
    // close the popup before itself.
    QTest::keyClick(w.Box(), Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QVERIFY(w.form->isVisible() && !w.form->isMinimized());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestKeysAndEscape)
#include "tst_keys_and_escape.moc"
