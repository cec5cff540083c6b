// The word popup: a word copied twice or selected in another program shows its entry
// beside the pointer, served by the running window (hidden in the notification area);
// the triggers are switched from the tray menu and kept; texts that are not words, a
// single copy and a trigger that is off show nothing; the popup never takes the focus
// and closes on Escape, a click elsewhere and the pointer leaving it.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app/frm_word_popup.h"
#include "app/popup_lookup.h"
#include "app/word_scan.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

// Both directions with their folded side indexes.
struct PopupTables : TableFolder {
  // The base TableFolder writes the plain tables first. The two folded indexes are added only
  // while ok still holds, so one failed step leaves ok false, and each test checks it before
  // opening a window.
  PopupTables() {
    ok = ok && WriteFolded(Path(), "re") && WriteFolded(Path(), "er");
  }
};

// The window as the running instance serving the popup: created, never shown.
struct PopupWindow : WindowUnderTest {
  using WindowUnderTest::WindowUnderTest;
  // Looks the popup up afresh among the application's top-level widgets on every call, because the
  // window makes it only when it is first needed; until then the result is null. The search is not
  // tied to this window's form, so two windows alive at once could not be told apart.
  TfrmWordPopup* Popup() const {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* popup = qobject_cast<TfrmWordPopup*>(widget)) return popup;
    return nullptr;
  }
  // Null-safe, so it can be asked before any popup exists.
  bool Shown() const { return Popup() && Popup()->isVisible(); }
  // Neither the popup nor the label is checked for null, so call this only after Shown() has been
  // true and with an object name the popup really has.
  QString Text(const char* label) const {
    return Popup()->findChild<QLabel*>(QLatin1String(label))->text();
  }
  TWordScan* Scan() const { return form->findChild<TWordScan*>(QStringLiteral("wordScan")); }
  QAction* Item(const char* name) const {
    return Control<QMenu>("pmnuTray")->findChild<QAction*>(QLatin1String(name));
  }
  // Where the platform has no primary selection, the change is handed to the scanner as
  // the clipboard would hand it.
  void Select(const QString& text) const {
    if (TWordScan::SelectionAvailable())
      QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    else Scan()->TextArrived(QClipboard::Selection, text);
  }
};

void Copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// One missing file is enough for false, since the word-form rows cover both languages. Callers
// skip then instead of failing.
bool HaveHunspell() {
  for (const char* file : {"ro_RO.aff", "ro_RO.dic", "en_US.aff", "en_US.dic"})
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/") + QLatin1String(file))) return false;
  return true;
}

// No event loop runs between the two copies, so they normally land well inside the 500 ms that
// copyTwiceTiming pins down.
void CopyTwice(const QString& text) {
  Copy(text);
  Copy(text);
}

}  // namespace

// Most tests follow one order: write the tables, write the settings file, construct the window,
// fire a trigger, then look at the popup. The settings must come before the window, which takes
// its trigger states from them as it is built. The clipboard and the settings file are shared by
// all tests, while tables and windows are made anew in each.
class TestWordPopup : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  // QtTest runs this before every test and every data row. Without it a trigger saved by one test
  // would still be on in the next, and copyTwiceIsOffAtFirstStart would not see a first start.
  void init() {
    QFile::remove(SettingsFile());
    QGuiApplication::clipboard()->clear();
  }

  // A start that never pops up a word never makes the popup window.
  void thePopupWindowIsMadeAtItsFirstShowing() {
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    // Handles pending events first, so that a popup made late during the start would be noticed.
    // The check after it asks for no popup object at all, not merely a hidden one.
    QCoreApplication::processEvents();
    QVERIFY(!w.Popup());
    CopyTwice(QStringLiteral("house"));
    QTRY_VERIFY_WITH_TIMEOUT(w.Shown(), 15000);
    QCOMPARE(w.Text("lblHeadword"), QStringLiteral("house"));
  }

  // Word forms: neither exact nor folded finds an inflected word; its stem does, once the
  // spelling dictionaries have loaded (the first such popup waits for them).
  void copiedTwiceShowsTheEntry_data() {
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("wordForm");
    QTest::newRow("english word") << "house"
                                  << "house"
                                  << "casă" << false;
    QTest::newRow("romanian word") << "casă"
                                   << "casă"
                                   << "house" << false;
    QTest::newRow("capitals and punctuation around") << " \"Day,\" "
                                                     << "day"
                                                     << "zi" << false;
    QTest::newRow("comma-below letters") << "Școală"
                                         << "școală"
                                         << "school" << false;
    QTest::newRow("a slash inside a word") << "24/7"
                                           << "24/7"
                                           << "non-stop" << false;
    QTest::newRow("several words") << "1 decembrie"
                                   << "1 decembrie"
                                   << "national day" << false;
    // "acasă" is in the same table and also begins with "ac", so the lookup must take the whole
    // headword and not just any entry with that beginning.
    QTest::newRow("romanian, among headwords that begin alike") << "ac"
                                                                << "ac"
                                                                << "needle" << false;
    QTest::newRow("word form: romanian plural, genitive") << "caselor"
                                                          << "casă"
                                                          << "house" << true;
    QTest::newRow("word form: romanian without diacritics") << "case"
                                                            << "casă"
                                                            << "house" << true;
    // Two steps are needed here: the capital is lowered, and then "houses" is led back to its stem
    // "house".
    QTest::newRow("word form: english plural") << "Houses"
                                               << "house"
                                               << "casă" << true;
  }
  void copiedTwiceShowsTheEntry() {
    QFETCH(QString, copied);
    QFETCH(QString, headword);
    QFETCH(QString, translation);
    QFETCH(bool, wordForm);
    // Only the rows marked as word forms depend on the spelling dictionaries; the others run
    // without them.
    if (wordForm && !HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    CopyTwice(copied);
    QTRY_VERIFY_WITH_TIMEOUT(w.Shown(), 15000);
    QCOMPARE(w.Text("lblHeadword"), headword);
    QCOMPARE(w.Text("lblTranslation"), translation);
    // The title carries the headword as the table spells it, not the copied text: "caselor" gives
    // a title that starts with "casă".
    QCOMPARE(w.Popup()->windowTitle(), headword + QStringLiteral(" — Vexa Dictionary"));
    QVERIFY(!w.form->isVisible());  // the window stays in the notification area
  }

  // "casa" is no English headword; among the Romanian ones only "casă" folds to it.
  void aFoldedMatchShowsTheHeadwordWithItsDiacritics() {
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    // Lowered, the text is "acasa", which differs from the headword "acasă" only in its
    // diacritics. The match comes through the folded index, and the popup then shows the spelling
    // of the table.
    CopyTwice(QStringLiteral("Acasa"));
    QTRY_VERIFY(w.Shown());
    QCOMPARE(w.Text("lblHeadword"), QStringLiteral("acasă"));
    QCOMPARE(w.Text("lblTranslation"), QStringLiteral("home"));
    QCOMPARE(w.Popup()->windowTitle(), QStringLiteral("acasă — Vexa Dictionary"));
    QVERIFY(!w.Popup()->findChild<QWidget*>(QStringLiteral("txtArticle"))->isVisible());
  }

  void thePopupShowsTheWholeArticle_data() {
    QTest::addColumn<QString>("copied");
    QTest::addColumn<bool>("withMemoFile");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("article");
    // The expected article comes from the same fixture entries as the table. The rows below name
    // "acquet" literally, so it has to remain the first entry there.
    const TArticleEntry acquet = ArticleRoEnEntries().front();
    QTest::newRow("article in the memo file")
        << "acquet" << true << "acquisition" << acquet.article;
    QTest::newRow("article in the record") << "zi" << true << "day"
                                           << "day";
    QTest::newRow("blank article") << "ceas" << true << "clock"
                                   << "";
    // Losing the memo file costs only the article: the entry is still found and its translation
    // shown.
    QTest::newRow("memo file missing") << "acquet" << false << "acquisition"
                                       << "";
    QTest::newRow("table without article column") << "house" << true << "casă"
                                                  << "";
  }
  void thePopupShowsTheWholeArticle() {
    QFETCH(QString, copied);
    QFETCH(bool, withMemoFile);
    QFETCH(QString, translation);
    QFETCH(QString, article);
    // A plain TableFolder is enough, without the folded indexes, because every word copied here is
    // spelt exactly like its headword.
    TableFolder tables(false, true);
    QVERIFY(tables.ok && WriteArticleRoEn(tables.Path()));
    // The file has to go before the window is constructed, so that the window meets a table whose
    // memo file is already missing.
    if (!withMemoFile)
      QVERIFY(QFile::remove(QDir(tables.Path()).filePath(QStringLiteral("re.MB"))));
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    CopyTwice(copied);
    QTRY_VERIFY(w.Shown());
    QCOMPARE(w.Text("lblHeadword"), copied);
    QCOMPARE(w.Text("lblTranslation"), translation);
    auto* box = w.Popup()->findChild<QTextEdit*>(QStringLiteral("txtArticle"));
    // The box is to be visible exactly when there is article text. It is found by name even while
    // hidden, so its text can be compared in both cases.
    QCOMPARE(box->isVisible(), !article.isEmpty());
    QCOMPARE(box->toPlainText(), article);
  }

  // A word that is no form of any headword still shows nothing once the forms are known.
  void aWordOfNoHeadwordShowsNothingWithWordForms() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    CopyTwice(QStringLiteral("houses"));
    QTRY_VERIFY_WITH_TIMEOUT(w.Shown(), 15000);  // the dictionaries are loaded now
    // Hidden by hand, so that the last check can only fail through a popup raised by "computers".
    w.Popup()->hide();
    // Asked directly instead of through the clipboard, which gives an answer at once. With the
    // dictionaries already loaded, false means that no form was found, not that loading is still
    // going on.
    QVERIFY(!w.form->PopUpEntryFor(QStringLiteral("computers")));
    QVERIFY(!w.Shown());
  }

  void aSingleCopyShowsNothing() {
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    // Two quick copies of different texts make no pair. The second one, "boy", becomes the text
    // the next copy is compared with.
    Copy(QStringLiteral("house"));
    Copy(QStringLiteral("boy"));
    QCoreApplication::processEvents();
    QVERIFY(!w.Shown());
    Copy(QStringLiteral("boy"));  // the same text again: now it is a copy twice
    QTRY_VERIFY(w.Shown());
    QCOMPARE(w.Text("lblHeadword"), QStringLiteral("boy"));
  }

  void copyTwiceIsOffAtFirstStart() {
    PopupTables tables;
    QVERIFY(tables.ok);
    // No settings file exists at this point, so both triggers show their defaults.
    PopupWindow w(tables.Path());
    QVERIFY(!w.Item("pmiScanCopy")->isChecked());
    QVERIFY(!w.Item("pmiScanSelection")->isChecked());
    CopyTwice(QStringLiteral("house"));
    w.Select(QStringLiteral("house"));
    QCoreApplication::processEvents();
    QVERIFY(!w.Shown());
  }

  void selectionShowsTheEntryOnlyWhenSwitchedOn_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
  }
  void selectionShowsTheEntryOnlyWhenSwitchedOn() {
    QFETCH(bool, on);
    PopupTables tables;
    QVERIFY(tables.ok);
    // Copying twice stays switched on in both rows. In the "off" row it later proves that the
    // window does serve popups and that only the selection trigger was silent.
    WriteSettings(on ? "[DicMain]\nScanSelection=1\nScanCopy=1\n" : "[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    QCOMPARE(w.Item("pmiScanSelection")->isChecked(), on);
    w.Select(QStringLiteral("clock"));
    // One round of events is used instead of a waiting check, because in the "off" row the popup
    // has to stay away and there is nothing to wait for.
    QCoreApplication::processEvents();
    QCOMPARE(w.Shown(), on);
    if (on) QCOMPARE(w.Text("lblTranslation"), QStringLiteral("ceas"));
    else CopyTwice(QStringLiteral("clock"));  // the window serves, only this trigger is off
    QTRY_VERIFY(w.Shown());
  }

  void textsThatAreNoWordsAreIgnored_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
    QTest::newRow("longer than the search box takes") << QStringLiteral("house ").repeated(10);
    QTest::newRow("several lines") << "house\nboy";
    QTest::newRow("url") << "https://house.example/boy";
    QTest::newRow("url without scheme") << "www.house.ro";
    QTest::newRow("absolute path") << "/home/house";
    QTest::newRow("home path") << "~/house";
    QTest::newRow("drive path") << "C:\\house";
    QTest::newRow("relative path") << "docs/house/boy";
    // The search box would accept this as a prefix of "house"; the popup wants a whole headword.
    QTest::newRow("a beginning of a headword") << "hous";
    QTest::newRow("no headword") << "xylophone";
  }
  void textsThatAreNoWordsAreIgnored() {
    QFETCH(QString, text);
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanSelection=1\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    CopyTwice(text);
    w.Select(text);
    QCoreApplication::processEvents();
    QVERIFY(!w.Shown());
    // Goes past the scanner and its triggers, so the lookup itself must refuse the text too.
    QVERIFY(!w.form->PopUpEntryFor(text));
  }

  void lookupWordsAsTheSearchBoxHoldsThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::newRow("plain") << "house"
                           << "house";
    QTest::newRow("capitals") << "HOUSE"
                              << "house";
    // A single line end after the word is dropped, whereas "house\nboy" in the test above is no
    // word.
    QTest::newRow("trailing line end") << "house\n"
                                       << "house";
    QTest::newRow("quotes and stops") << "„casă”."
                                      << "casă";
    QTest::newRow("brackets") << "(house)"
                              << "house";
    // Punctuation is stripped only at the ends; a hyphen between letters belongs to the word.
    QTest::newRow("hyphen inside") << "well-being"
                                   << "well-being";
    QTest::newRow("59 characters")
        << QString(59, QLatin1Char('a')) << QString(59, QLatin1Char('a'));
    QTest::newRow("60 characters") << QString(60, QLatin1Char('a')) << "";
    QTest::newRow("and/or") << "and/or"
                            << "and/or";
    QTest::newRow("mail link") << "mailto:a@b.ro"
                               << "";
  }
  void lookupWordsAsTheSearchBoxHoldsThem() {
    QFETCH(QString, text);
    QFETCH(QString, word);
    QCOMPARE(LookupWordOf(text), word);
  }

  // The second copy counts only within half a second of the first; a third copy starts
  // a new pair; a copy made while the trigger was off is not the first of a pair.
  void copyTwiceTiming_data() {
    QTest::addColumn<QList<int>>("times");  // milliseconds of each copy of "house"
    QTest::addColumn<int>("popups");
    // The limit is inclusive: a gap of 500 ms still makes a pair, 501 ms does not.
    QTest::newRow("twice within 500 ms") << QList<int>{0, 500} << 1;
    QTest::newRow("twice 501 ms apart") << QList<int>{0, 501} << 0;
    QTest::newRow("three quick copies") << QList<int>{0, 100, 200} << 1;
    // The copies at 0 and 100 make the first pair and those at 200 and 300 the second. With three
    // copies the one at 200 is left waiting for a partner, hence one popup in the row above.
    QTest::newRow("four quick copies") << QList<int>{0, 100, 200, 300} << 2;
    // The copy at 900 comes too late for the one at 0 but becomes the first of a new pair, which
    // the copy at 1000 completes.
    QTest::newRow("late second, quick third") << QList<int>{0, 900, 1000} << 1;
  }
  void copyTwiceTiming() {
    QFETCH(QList<int>, times);
    QFETCH(int, popups);
    // The scanner runs alone, without window or clipboard, and its clock reads the local variable,
    // so the gaps are exact and the test does not have to wait.
    TWordScan scan;
    int64_t now = 0;
    scan.SetClock([&now] { return now; });
    scan.SetScanCopy(true);
    QSignalSpy found(&scan, &TWordScan::WordFound);
    for (int t : times) {
      // The time must be set before the text arrives, since that call is where the scanner judges
      // the gap.
      now = t;
      scan.TextArrived(QClipboard::Clipboard, QStringLiteral("house"));
    }
    // Counted without running the event loop, so WordFound has to be emitted within TextArrived
    // itself.
    QCOMPARE(found.size(), popups);
  }
  void aCopyWhileOffIsNotTheFirstOfTwo() {
    TWordScan scan;
    int64_t now = 0;
    scan.SetClock([&now] { return now; });
    QSignalSpy found(&scan, &TWordScan::WordFound);
    scan.TextArrived(QClipboard::Clipboard, QStringLiteral("house"));
    scan.SetScanCopy(true);
    now = 100;
    // If the copy at 0 had been remembered, this one at 100 would complete a pair. Instead it is
    // the first, and the copy at 200 is the second.
    scan.TextArrived(QClipboard::Clipboard, QStringLiteral("house"));
    QCOMPARE(found.size(), 0);
    now = 200;
    scan.TextArrived(QClipboard::Clipboard, QStringLiteral("house"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).at(0).toString(), QStringLiteral("house"));
  }

  void theTriggersAreSwitchedFromTheTrayMenuAndKept() {
    PopupTables tables;
    QVERIFY(tables.ok);
    {
      // The inner block destroys this window before the next one is made, so the second can know
      // the switches only from the settings file.
      PopupWindow w(tables.Path());
      QAction* copy = w.Item("pmiScanCopy");
      QVERIFY(copy->isCheckable());
      copy->trigger();
      QVERIFY(copy->isChecked());
      // Read while the window is still open: a switch is saved at once, not only on closing.
      QVERIFY(ReadSettings().contains(QStringLiteral("ScanCopy=1")));
      CopyTwice(QStringLiteral("house"));
      QTRY_VERIFY(w.Shown());
      w.Popup()->hide();
      copy->trigger();  // off again: copying twice shows nothing
      QVERIFY(ReadSettings().contains(QStringLiteral("ScanCopy=0")));
      CopyTwice(QStringLiteral("house"));
      QCoreApplication::processEvents();
      QVERIFY(!w.Shown());
      // Left on, the opposite of the default, so that the checks after the block can tell a kept
      // setting from a first start.
      copy->trigger();
      w.form->close();
    }
    QVERIFY(ReadSettings().contains(QStringLiteral("ScanCopy=1")));
    QVERIFY(ReadSettings().contains(QStringLiteral("ScanSelection=0")));
    PopupWindow again(tables.Path());
    QVERIFY(again.Item("pmiScanCopy")->isChecked());
    QVERIFY(!again.Item("pmiScanSelection")->isChecked());
  }

  // Inside the dictionary window itself the list already shows what was copied there.
  void aCopyInTheActiveWindowShowsNothing() {
    PopupTables tables;
    QVERIFY(tables.ok);
    WriteSettings("[DicMain]\nScanCopy=1\n");
    PopupWindow w(tables.Path());
    QVERIFY(w.Show());
    w.form->activateWindow();
    // Activation may arrive later as an event. Copying before it would be treated like a copy made
    // in another program.
    QTRY_VERIFY(w.form->isActiveWindow());
    CopyTwice(QStringLiteral("house"));
    QCoreApplication::processEvents();
    QVERIFY(!w.Shown());
  }

  // The popup searches the window's own tables and puts them back where they stood.
  void theWindowsListStaysWhereItWas() {
    PopupTables tables;
    QVERIFY(tables.ok);
    PopupWindow w(tables.Path());
    QVERIFY(w.Show());
    w.Box()->setFocus();
    w.Type(QStringLiteral("m0"));
    // The arrow keys move the selection on from where typing left it. Merely searching for "m0"
    // again would therefore not bring it back to m002.
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("m002"));
    // The words cover both directions, a folded match and a word that is not found. The list must
    // be back in place after a failed lookup as well, so the result of the call is not checked
    // here.
    for (const char* word : {"casă", "ţară", "house", "casa", "xylophone"}) {
      w.form->PopUpEntryFor(QString::fromUtf8(word));
      QCOMPARE(w.SelectedHeadword(), QStringLiteral("m002"));
      QCOMPARE(w.SelectedTranslation(), QStringLiteral("word 2"));
    }
    w.EnRo()->click();
    QTest::keyClick(w.Box(), Qt::Key_Down);
    const QString shown = w.SelectedHeadword();
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("school")));
    QCOMPARE(w.SelectedHeadword(), shown);
  }

  // Beside the pointer, below and right of it where there is room, else above or left,
  // always within the screen's free area.
  void thePopupShowsBesideThePointer_data() {
    QTest::addColumn<QString>("corner");
    QTest::newRow("top left") << "top left";
    QTest::newRow("bottom right") << "bottom right";
  }
  void thePopupShowsBesideThePointer() {
    QFETCH(QString, corner);
    PopupTables tables;
    QVERIFY(tables.ok);
    PopupWindow w(tables.Path());
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const bool topLeft = corner == QLatin1String("top left");
    const QPoint pointer =
        topLeft ? free.topLeft() + QPoint(40, 40) : free.bottomRight() - QPoint(40, 40);
    QCursor::setPos(pointer);
    // The expected places are measured from the pointer, so they mean nothing on a platform that
    // ignores setPos.
    if (QCursor::pos() != pointer) QSKIP("the platform does not move the pointer");
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("house")));
    const QRect popup = w.Popup()->frameGeometry();
    QVERIFY(free.contains(popup));
    QVERIFY(!popup.contains(pointer));
    // The gap is 16 pixels on either side. QRect's bottomRight is the last pixel inside the
    // rectangle, which makes it 17 in the other branch: with the pointer at x = 1000 the popup's
    // last column is 983, and its edge lies at 984.
    if (topLeft) QCOMPARE(popup.topLeft(), pointer + QPoint(16, 16));
    else QCOMPARE(popup.bottomRight(), pointer - QPoint(17, 17));
  }

  void thePopupNeverTakesTheFocus() {
    PopupTables tables;
    QVERIFY(tables.ok);
    PopupWindow w(tables.Path());
    QWidget reader;  // the program the user reads in
    reader.setObjectName(QStringLiteral("reader"));
    reader.show();
    reader.activateWindow();
    QTRY_VERIFY(reader.isActiveWindow());
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("house")));
    TfrmWordPopup* popup = w.Popup();
    QVERIFY(popup->isVisible());
    QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(popup->windowType(), Qt::ToolTip);
    QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A change of the active window would arrive as an event, so pending ones are handled before
    // the reader is checked again.
    QCoreApplication::processEvents();
    QVERIFY(reader.isActiveWindow());
    QVERIFY(!popup->isActiveWindow());
  }

  void thePopupCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("click elsewhere") << "click elsewhere";
    QTest::newRow("pointer leaves after entering") << "leave";
    QTest::newRow("pointer goes away without entering") << "away";
  }
  void thePopupCloses() {
    QFETCH(QString, how);
    PopupTables tables;
    QVERIFY(tables.ok);
    PopupWindow w(tables.Path());
    QWidget elsewhere;
    elsewhere.show();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint pointer = free.topLeft() + QPoint(40, 40);
    QCursor::setPos(pointer);
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("house")));
    TfrmWordPopup* popup = w.Popup();
    if (how == QLatin1String("escape")) {
      QTest::keyClick(popup, Qt::Key_Escape);
    } else if (how == QLatin1String("click elsewhere")) {
      QTest::mouseClick(popup->findChild<QLabel*>(QStringLiteral("lblTranslation")),
                        Qt::LeftButton);
      QVERIFY(popup->isVisible());  // a click inside keeps it
      // This click goes to another top-level widget, so the popup has to notice presses that are
      // not addressed to it.
      QTest::mouseClick(&elsewhere, Qt::LeftButton);
    } else if (how == QLatin1String("leave")) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(popup, &leave);
      QVERIFY(popup->isVisible());  // it was never entered: the pointer passed by
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QCoreApplication::sendEvent(popup, &enter);
      QCoreApplication::sendEvent(popup, &leave);
    } else if (how == QLatin1String("away")) {
      if (QCursor::pos() != pointer) QSKIP("the platform does not move the pointer");
      // Eight pixels beyond the corner still counts as near and keeps the popup open; 300 pixels
      // away closes it, although the pointer never entered.
      QCursor::setPos(popup->frameGeometry().bottomRight() + QPoint(8, 8));
      QTest::qWait(400);  // nothing to wait for: several looks at the pointer, which stays near
      QVERIFY(popup->isVisible());
      QCursor::setPos(popup->frameGeometry().bottomRight() + QPoint(300, 300));
    }
    QTRY_VERIFY(!popup->isVisible());
  }

  void theButtonOpensTheWindowOnTheEntry() {
    PopupTables tables;
    QVERIFY(tables.ok);
    PopupWindow w(tables.Path());
    w.form->StartInTray();
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("clock")));
    QTest::mouseClick(w.Popup()->findChild<QToolButton*>(QStringLiteral("btnOpenEntry")),
                      Qt::LeftButton);
    QTRY_VERIFY(w.form->isVisible() && !w.form->isMinimized());
    QVERIFY(!w.Popup()->isVisible());
    // Opening the entry also switches the window to the direction in which the word was found.
    QVERIFY(w.EnRo()->isChecked());
    QCOMPARE(w.Box()->text(), QStringLiteral("clock"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("clock"));
    QCOMPARE(w.SelectedTranslation(), QStringLiteral("ceas"));
  }

  // A second start that asks for a word is a real process: it hands the word over to
  // this running instance and ends with exit code 1; this instance shows the popup and
  // its window stays hidden.
  void aSecondStartAsksTheRunningInstanceForThePopup() {
    PopupTables tables;
    QVERIFY(tables.ok);
    // The window has to exist before the process starts, or there would be no running instance to
    // take the word.
    PopupWindow w(tables.Path());
    w.form->StartInTray();
    QProcess second;
    second.setProgram(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"));
    second.setArguments({QStringLiteral("--popup"), QStringLiteral("Băiat")});
    second.start();
    QVERIFY(second.waitForStarted());
    // This waiting check keeps the event loop of this process turning, so the running instance can
    // answer. A blocking waitForFinished would hold up the thread the window lives in.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QTRY_VERIFY(w.Shown());
    QCOMPARE(w.Text("lblHeadword"), QStringLiteral("băiat"));
    QCOMPARE(w.Text("lblTranslation"), QStringLiteral("boy"));
    QVERIFY(!w.form->isVisible() || w.form->isMinimized());
  }

  void popupWordArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("word");
    QTest::newRow("none") << QStringList{"prog"} << QString();
    QTest::newRow("word") << QStringList{"prog", "--popup", "casă"} << "casă";
    QTest::newRow("after --tray") << QStringList{"prog", "--tray", "--popup", "x"} << "x";
    QTest::newRow("no word after it") << QStringList{"prog", "--popup"} << QString();
    // The first argument is the program's own name and is never read as an option.
    QTest::newRow("program named so") << QStringList{"--popup", "x"} << QString();
  }
  void popupWordArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, word);
    QCOMPARE(TfrmDicMain::PopupWordArgument(arguments), word);
    // QString compares null and empty as equal, so the check above cannot tell "no word asked for"
    // from an empty word; nullness is compared separately.
    QCOMPARE(TfrmDicMain::PopupWordArgument(arguments).isNull(), word.isNull());
  }

  // The popup is as big as its entry needs: a one-line article gets a one-line box, a long
  // one a box of its own height at most, which then scrolls.
  void thePopupFitsItsArticle() {
    // The popup is never shown here. Its heights are read straight after SetEntry, which therefore
    // has to settle the size itself.
    TfrmWordPopup popup;
    popup.SetEntry({QStringLiteral("zi"), QStringLiteral("day"), QStringLiteral("day"), true});
    auto* article = popup.findChild<QTextEdit*>(QStringLiteral("txtArticle"));
    // The limits are counted in text lines so that they hold for whatever font the platform
    // supplies.
    const int line = article->fontMetrics().lineSpacing();
    QVERIFY2(article->height() < 3 * line, qPrintable(QString::number(article->height())));
    QVERIFY2(popup.height() < 8 * line, qPrintable(QString::number(popup.height())));
    const int small = popup.height();
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines.append(QStringLiteral("line %1").arg(i));
    popup.SetEntry({QStringLiteral("zi"), QStringLiteral("day"), lines.join('\n'), true});
    QVERIFY(popup.height() > small);
    // Sixty lines at, say, 15 pixels would need 900, so the cap of 180 pixels must take effect.
    QVERIFY(article->height() <= 180);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestWordPopup)
#include "tst_word_popup.moc"
