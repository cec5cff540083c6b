// A word met in another program moves only the popup: the spelling dictionaries the popup
// has loaded for it do not run the search box's word-form step again, so the window's list
// stays where the user left it and the status line says nothing the box did not find.
// A process of its own: the spelling dictionaries are loaded once per run.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include "app/frm_word_popup.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

bool HaveHunspell() {
  for (const char* file : {"ro_RO.aff", "ro_RO.dic", "en_US.aff", "en_US.dic"})
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/") + QLatin1String(file))) return false;
  return true;
}

}  // namespace

class TestPopupKeepsList : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }

  void aWordFromElsewhereLeavesTheListAndTheStatusLine() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    TableFolder tables;
    QVERIFY(WriteFolded(tables.Path(), "re"));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    w.Type(QStringLiteral("casa"));  // found without diacritics: "casă"
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    QTest::keyClick(w.Box(), Qt::Key_Down);  // the user browses on
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
    w.form->PopUpEntryFor(QStringLiteral("caselor"));  // found once its forms have loaded
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
    QTRY_VERIFY_WITH_TIMEOUT(WordPopupWindow() && WordPopupWindow()->isVisible(), 10000);
    QCOMPARE(WordPopupWindow()->Entry().headword, QStringLiteral("casă"));
    QTest::qWait(50);  // whatever else the load set going has run
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("ceas"));
    QCOMPARE(w.Control<QLabel>("lblForms")->text(), QString());
    QListWidget* list = w.Control<QListWidget>("lstSuggest");
    QVERIFY(!list || !list->isVisible());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestPopupKeepsList)
#include "tst_popup_keeps_list.moc"
