// Headwords longer than their column (mkdict stores them cut, the whole one before the
// article): the window finds them by their whole text and shows them whole in the list's
// cell, the pane's title and the history.
#include <QFile>
#include <QProcess>
#include <QTextEdit>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestCutHeadword : public QObject {
  Q_OBJECT

  // 3,000 EN-RO headwords, one in ten long enough to be cut; built by mkdict into folder.
  static bool BuildTables(const QString& folder) {
    QFile tsv(folder + QStringLiteral("/s.tsv"));
    if (!tsv.open(QIODevice::WriteOnly)) return false;
    for (int i = 0; i < 3000; ++i)
      tsv.write(i % 10 == 0
                    ? QStringLiteral("exceedingly long phrase that goes on and on number %1\tlung %2\n")
                          .arg(i, 5, 10, QLatin1Char('0'))
                          .arg(i)
                          .toUtf8()
                    : QStringLiteral("word%1\tcuvant %2\n").arg(i, 5, 10, QLatin1Char('0')).arg(i).toUtf8());
    tsv.close();
    return QProcess::execute(QStringLiteral(VEXA_BIN_DIR "/vexa-table"),
                             {QStringLiteral("mkdict"), QStringLiteral("--en-ro"), tsv.fileName(),
                              QStringLiteral("--out"), folder, QStringLiteral("--no-search-index")}) == 0;
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() {
    QFile::remove(SettingsFile());
    QFile::remove(UserDataFile("history.tsv"));
  }

  void aCutHeadwordIsFoundAndShownWhole() {
    QTemporaryDir tables;
    QVERIFY(BuildTables(tables.path()));
    WindowUnderTest w(tables.path());
    QVERIFY(w.Show());
    w.EnRo()->setChecked(true);
    const QString whole = QStringLiteral("exceedingly long phrase that goes on and on number 02990");
    w.Retype(whole.left(whole.size() - 1));
    QTRY_COMPARE(w.SelectedHeadword(), whole);
    QCOMPARE(w.SelectedTranslation(), QStringLiteral("lung 2990"));
    QTRY_VERIFY(w.Control<QTextEdit>("memArticol")->toPlainText().startsWith(whole + '\n'));
    QTest::keyClick(w.Box(), Qt::Key_Return);
    QFile history(UserDataFile("history.tsv"));
    QVERIFY(history.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(history.readAll()).contains(QStringLiteral("\tEN-RO\t") + whole + '\n'));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestCutHeadword)
#include "tst_cut_headword.moc"
