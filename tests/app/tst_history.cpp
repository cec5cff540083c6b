// The window's history: what settles (an entry still shown a second after typing, Enter),
// what does not (the entries passed while typing, going back and
// forward), and Alt+Left / Alt+Right and the mouse's back and forward buttons, read back
// from history.tsv in $XDG_DATA_HOME/vexa-dictionary.
#include <QFile>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestHistory : public QObject {
  Q_OBJECT

  static QString HistoryFile() { return UserDataFile("history.tsv"); }
  // "direction headword" of every line of the file, oldest first.
  static QStringList Recorded() {
    QFile file(HistoryFile());
    QStringList entries;
    if (!file.open(QIODevice::ReadOnly)) return entries;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      const QStringList parts = line.split(QLatin1Char('\t'));
      if (parts.size() == 3) entries.append(parts[1] + QLatin1Char(' ') + parts[2]);
    }
    return entries;
  }
  static void Enter(const WindowUnderTest& w) { QTest::keyClick(w.Box(), Qt::Key_Return); }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() {
    QFile::remove(SettingsFile());
    QFile::remove(HistoryFile());
  }

  void anEntryShownASecondAfterTypingSettles() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("ab"));  // abac, then abandon, passed while typing
    w.Type(QStringLiteral("and"));
    QCOMPARE(Recorded(), QStringList{});
    QTRY_COMPARE_WITH_TIMEOUT(Recorded(), QStringList{"RO-EN abandon"}, 3000);
    QTest::qWait(1200);
    QCOMPARE(Recorded(), QStringList{"RO-EN abandon"});  // once
  }

  void enterSettlesAtOnceInEitherDirection() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Retype(QStringLiteral("zi"));
    Enter(w);
    QCOMPARE(Recorded(), QStringList{"RO-EN zi"});
    w.EnRo()->setChecked(true);
    w.Retype(QStringLiteral("hous"));
    Enter(w);
    QCOMPARE(Recorded(), (QStringList{"RO-EN zi", "EN-RO house"}));
  }

  void backAndForwardGoThroughTheEntriesAndRecordNothing() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    for (const char* word : {"abac", "casă", "zi"}) {
      w.Retype(QString::fromUtf8(word));
      Enter(w);
    }
    w.EnRo()->setChecked(true);
    w.Retype(QStringLiteral("apple"));
    Enter(w);
    const QStringList four = {"RO-EN abac", "RO-EN casă", "RO-EN zi", "EN-RO apple"};
    QCOMPARE(Recorded(), four);
    QTest::keyClick(w.Box(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
    QVERIFY(w.RoEn()->isChecked());
    QTest::mouseClick(w.Grid()->viewport(), Qt::BackButton);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    QTest::keyClick(w.Box(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(w.Box(), Qt::Key_Left, Qt::AltModifier);  // nothing before the first
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));
    QTest::mouseClick(w.Grid()->viewport(), Qt::ForwardButton);
    QTest::keyClick(w.Box(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
    QTest::keyClick(w.Box(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("apple"));
    QVERIFY(w.EnRo()->isChecked());
    QTest::qWait(1200);
    QCOMPARE(Recorded(), four);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestHistory)
#include "tst_history.moc"
