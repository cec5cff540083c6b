// The window's word-form step and its suggestions over the FreeDict tables (built with
// vexa-table mkdict) and the platform's hunspell dictionaries: the status line says which
// word form led to which headword; a typing slip gets a list of close headwords under the
// box, taken by a click or by Down and Enter; without the dictionaries the lookup is as
// before. Skipped when FreeDict or hunspell is absent.
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

const QString kFreeDict = QStringLiteral("/usr/share/dictd/freedict-eng-rom.index");

bool HaveHunspell() {
  for (const char* file : {"ro_RO.aff", "ro_RO.dic", "en_US.aff", "en_US.dic"})
    if (!QFile::exists(QStringLiteral("/usr/share/hunspell/") + QLatin1String(file))) return false;
  return true;
}

}  // namespace

class TestWordForms : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    SetUpApplicationTitle();
    if (!QFile::exists(kFreeDict)) QSKIP("needs the FreeDict dictionary (dict-freedict-eng-rom)");
    QProcess mkdict;
    mkdict.start(QStringLiteral(VEXA_BIN_DIR "/vexa-table"),
                 {QStringLiteral("mkdict"), QStringLiteral("--en-ro"), kFreeDict,
                  QStringLiteral("--out"), tables.path()});
    QVERIFY(mkdict.waitForFinished(120000));
    QCOMPARE(mkdict.exitCode(), 0);
  }
  void init() {
    QFile::remove(SettingsFile());
    qunsetenv("VEXA_HUNSPELL_DIR");
  }

  void statusLine_data() {
    QTest::addColumn<bool>("enRo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("headword");
    QTest::newRow("noun") << false << "erorile" << "erorile → eroare" << "eroare";
    QTest::newRow("noun without diacritics")
        << false << "fisierele" << "fisierele → fişier" << "fişier";
    QTest::newRow("noun with cedilla") << false << "fişierele" << "fişierele → fişier" << "fişier";
    QTest::newRow("adjective") << false << "deschisă" << "deschisă → deschis" << "deschis";
    QTest::newRow("verb") << false << "salvez" << "salvez → a salva" << "a salva";
    QTest::newRow("English plural") << true << "windows" << "windows → window" << "window";
    QTest::newRow("English past") << true << "clicked" << "clicked → click" << "click";
  }
  void statusLine() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    QFETCH(bool, enRo);
    QFETCH(QString, typed);
    QFETCH(QString, status);
    QFETCH(QString, headword);
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    (enRo ? w.EnRo() : w.RoEn())->click();
    w.Box()->setFocus();
    w.Type(typed);
    QTRY_COMPARE_WITH_TIMEOUT(Status(w), status, 10000);  // the first use loads hunspell
    QCOMPARE(w.SelectedHeadword(), headword);
    w.Type(QStringLiteral("q"));  // another text: the status line is renewed at once
    QCOMPARE(Status(w), QStringLiteral("No entry begins with \u201c%1q\u201d").arg(typed));
  }

  void aSlipOffersHeadwordsTakenWithDownAndEnter() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    w.RoEn()->click();
    w.Box()->setFocus();
    w.Type(QStringLiteral("fereastrs"));
    QListWidget* list = nullptr;  // made once the window's first screen has been painted
    QTRY_VERIFY((list = w.Control<QListWidget>("lstSuggest")) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 10000);
    QVERIFY(list->count() >= 1 && list->count() <= 5);
    QCOMPARE(list->item(0)->text(), QStringLiteral("fereastră"));
    QCOMPARE(w.Control<QLabel>("lblSuggest")->text(), QStringLiteral("Did you mean"));
    QVERIFY(w.Control<QLabel>("lblSuggest")->isVisible());
    QCOMPARE(Status(w), QStringLiteral("No entry begins with \u201cfereastrs\u201d"));
    QVERIFY(list->mapTo(w.form.get(), QPoint(0, 0)).y() >=
            w.Box()->mapTo(w.form.get(), QPoint(0, w.Box()->height())).y());
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.Box()->text(), QStringLiteral("fereastră"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("fereastră"));
    QVERIFY(!list->isVisible());
    QVERIFY(w.Box()->hasFocus());
  }

  void aSuggestionIsTakenWithAClick() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    w.EnRo()->click();
    w.Box()->setFocus();
    w.Type(QStringLiteral("windoq"));
    QListWidget* list = nullptr;  // made once the window's first screen has been painted
    QTRY_VERIFY((list = w.Control<QListWidget>("lstSuggest")) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 10000);
    const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("window"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    QCOMPARE(w.Box()->text(), QStringLiteral("window"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("window"));
    QVERIFY(!list->isVisible());
  }

  void typingOnHidesTheSuggestions() {
    if (!HaveHunspell()) QSKIP("needs hunspell-ro and hunspell-en-us");
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    w.RoEn()->click();
    w.Box()->setFocus();
    w.Type(QStringLiteral("fereastrs"));
    QListWidget* list = nullptr;  // made once the window's first screen has been painted
    QTRY_VERIFY((list = w.Control<QListWidget>("lstSuggest")) != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), 10000);
    QTest::keyClick(w.Box(), Qt::Key_Backspace);  // "fereastr" begins a headword
    QVERIFY(!list->isVisible());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("fereastra inactivă"));
  }

  void withoutTheDictionariesTheLookupIsAsBefore() {
    QTemporaryDir empty;
    qputenv("VEXA_HUNSPELL_DIR", empty.path().toLocal8Bit());
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    w.RoEn()->click();
    w.Box()->setFocus();
    w.Type(QStringLiteral("fisier"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("fişier"));  // folded
    // "fisiere" would begin "fişier executabil" folded (spaces left out): "ului" instead.
    w.Type(QStringLiteral("ului"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("fişier"));  // the grid stays
    QCOMPARE(Status(w), QStringLiteral("No entry begins with \u201cfisierului\u201d"));
    QTRY_VERIFY(w.Control<QListWidget>("lstSuggest") != nullptr);
    QVERIFY(!w.Control<QListWidget>("lstSuggest")->isVisible());
  }

 private:
  static QString Status(const WindowUnderTest& w) { return w.Control<QLabel>("lblForms")->text(); }
  QTemporaryDir tables;
};

VEXA_OFFSCREEN_TEST_MAIN(TestWordForms)
#include "tst_word_forms.moc"
