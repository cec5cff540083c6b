// The window over a dictionary folder that mkdict rebuilds while the window runs:
// it goes on showing the build it opened, correctly, and moves to the new build by
// itself, the entry shown and the search text kept.
#include <QFile>
#include <QTextEdit>
#include <QProcess>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestRebuiltDictionary : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString Folder() const { return dir.filePath(QStringLiteral("dict")); }
  // Builds the folder from "house", "home", "dog", each article naming its build.
  bool Build(const QString& tag) const {
    const QString source = dir.filePath(tag + QStringLiteral(".tsv"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const char* word : {"dog", "home", "house"})
      file.write(QStringLiteral("%1\t%2 casa %1\n").arg(QLatin1String(word), tag).toUtf8());
    file.close();
    QProcess mkdict;
    mkdict.setStandardOutputFile(QProcess::nullDevice());
    mkdict.start(QStringLiteral(VEXA_BIN_DIR "/vexa-table"),
                 {QStringLiteral("mkdict"), QStringLiteral("--en-ro"), source,
                  QStringLiteral("--out"), Folder()});
    return mkdict.waitForFinished() && mkdict.exitStatus() == QProcess::NormalExit &&
           mkdict.exitCode() == 0;
  }
  static QString PaneText(const WindowUnderTest& w) {
    return w.Control<QTextEdit>("memArticol")->toPlainText();
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void MovesToTheNewBuildKeepingTheEntry() {
    QVERIFY(Build(QStringLiteral("A")));
    WindowUnderTest w(Folder());
    QVERIFY(w.Show());
    w.EnRo()->click();
    w.Type(QStringLiteral("hou"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("house"));
    QCOMPARE(PaneText(w), QStringLiteral("house\nA casa house"));
    // Browsing the old build before the window has moved (the folder's news waits for
    // the event loop) shows its own articles.
    QVERIFY(Build(QStringLiteral("B")));
    QTest::keyClick(w.Box(), Qt::Key_Up);
    QCOMPARE(PaneText(w), QStringLiteral("home\nA casa home"));
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QCOMPARE(PaneText(w), QStringLiteral("house\nA casa house"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("house\nB casa house"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("house"));
    QCOMPARE(w.Box()->text(), QStringLiteral("hou"));
    // The new build's articles for the other entries, and in the other direction.
    QTest::keyClick(w.Box(), Qt::Key_Up);
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("home"));
    QCOMPARE(PaneText(w), QStringLiteral("home\nB casa home"));
    w.RoEn()->click();
    w.Box()->clear();
    w.Type(QStringLiteral("b casa d"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("b casa dog"));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestRebuiltDictionary)
#include "tst_rebuilt_dictionary.moc"
