// The "Dictionaries…" dialog on the offscreen platform: add, order, switch off and
// cancel, each change made by the real vexa-table in a library of the test's own.
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "app/dlg_dictionaries.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

// The adjacent literals join into one path, so the dialog runs the tool from the build's own
// binary folder.
const QString kTool = QStringLiteral(VEXA_BIN_DIR "/vexa-table");
// An upper limit in milliseconds for one change. The waits below end as soon as the expected count
// is reached.
constexpr int kChangeMs = 20000;

// Has to return void, because QVERIFY leaves the function with a bare return.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// Column 0 from top to bottom, so comparing the list checks the order of the rows as well as their
// names.
QStringList Names(const QTableWidget* grid) {
  QStringList names;
  for (int row = 0; row < grid->rowCount(); ++row) names << grid->item(row, 0)->text();
  return names;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A change runs in the background: a call or click starts it, and ChangeFinished reports its end
// with true or false. The tests therefore wait on a signal count before they read the grid, the
// status or the library files.
class TestDictionariesDialog : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpApplicationTitle();
    qputenv("VEXA_DEFAULT_SOURCES", "");  // a new library starts empty here
  }

  void addOrderSwitchOffAndCancel() {
    QTemporaryDir dir;
    const QString lib = dir.filePath("lib");
    WriteText(dir.filePath("a.tsv"), "casă\thouse\n");
    WriteText(dir.filePath("b.tsv"), "masă\ttable\n");
    TdlgDictionaries dlg(nullptr, lib, kTool);
    dlg.show();
    auto* grid = dlg.findChild<QTableWidget*>("grdDictionaries");
    // Both spies are connected before the first change and never cleared, so the counts below are
    // running totals.
    QSignalSpy finished(&dlg, &TdlgDictionaries::ChangeFinished);
    QSignalSpy changed(&dlg, &TdlgDictionaries::TablesChanged);

    dlg.AddSources({dir.filePath("a.tsv"), dir.filePath("b.tsv")}, QStringLiteral("ro-en"));
    // Checked straight after the call, while the change is still running.
    QVERIFY(dlg.findChild<QProgressBar*>("prgBuild")->isVisible());
    QVERIFY(!dlg.findChild<QPushButton*>("btnAdd")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kChangeMs);
    QCOMPARE(finished.last().first().toBool(), true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Names(grid), (QStringList{"a", "b"}));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("ro-en"));
    QVERIFY(QFile::exists(lib + "/tables/re.dat"));

    // Row 1 is "b"; moving it up turns a, b into b, a.
    grid->selectRow(1);
    dlg.findChild<QPushButton*>("btnUp")->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kChangeMs);
    QCOMPARE(Names(grid), (QStringList{"b", "a"}));

    // After the move "a" sits in row 1. Column 4 holds the check box, and setting its state in
    // code starts a change just as a click would.
    grid->item(1, 4)->setCheckState(Qt::Unchecked);  // switches "a" off
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, kChangeMs);
    QCOMPARE(finished.last().first().toBool(), true);
    QCOMPARE(grid->item(1, 4)->checkState(), Qt::Unchecked);
    QVERIFY(Bytes(lib + "/library.tsv").contains("a\tro-en\ttsv\toff"));

    // A source that never gives its data (a pipe no one writes) keeps the change
    // running until Cancel; the library stays as it was.
    const QByteArray before = Bytes(lib + "/library.tsv");
    // Opening a pipe for reading blocks until some process opens it for writing, so this change
    // cannot end before the click on Cancel.
    const QString pipe = dir.filePath("slow.dsl");
    QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    dlg.AddSources({pipe}, QStringLiteral("en"));
    QVERIFY(dlg.Busy());
    dlg.findChild<QPushButton*>("btnCancel")->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, kChangeMs);
    QCOMPARE(finished.last().first().toBool(), false);
    QVERIFY(dlg.findChild<QLabel*>("lblStatus")->text().contains("Cancelled"));
    QCOMPARE(Bytes(lib + "/library.tsv"), before);
    QCOMPARE(Names(grid), (QStringList{"b", "a"}));
    // Four changes finished but only the three successful ones announced new tables: the cancelled
    // one adds nothing to this count.
    QCOMPARE(changed.count(), 3);
  }

  void aSourceWithoutItsKindIsAskedFor() {
    QTemporaryDir dir;
    WriteText(dir.filePath("plain.tsv"), "casă\thouse\n");
    TdlgDictionaries dlg(nullptr, dir.filePath("lib"), kTool);
    QStringList asked;
    // Set before AddSources, which is called without a kind. The answer given here must end up in
    // column 1 of the new row.
    dlg.AskKind = [&](const QStringList& sources) {
      asked = sources;
      return QStringLiteral("ro-en");
    };
    QSignalSpy finished(&dlg, &TdlgDictionaries::ChangeFinished);
    dlg.AddSources({dir.filePath("plain.tsv")});  // no kind in a plain word list
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kChangeMs);
    QCOMPARE(finished.last().first().toBool(), true);
    QCOMPARE(asked, QStringList{dir.filePath("plain.tsv")});
    QCOMPARE(dlg.findChild<QTableWidget*>("grdDictionaries")->item(0, 1)->text(),
             QStringLiteral("ro-en"));
  }

  void aRefusedAddSaysWhy() {
    QTemporaryDir dir;
    WriteText(dir.filePath("plain.tsv"), "casă\thouse\n");
    TdlgDictionaries dlg(nullptr, dir.filePath("lib"), kTool);
    // An empty answer leaves the kind unknown: the change still ends with ChangeFinished, but with
    // false, and no row is added.
    dlg.AskKind = [](const QStringList&) { return QString(); };  // the user gives none
    QSignalSpy finished(&dlg, &TdlgDictionaries::ChangeFinished);
    dlg.AddSources({dir.filePath("plain.tsv")});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kChangeMs);
    QCOMPARE(finished.last().first().toBool(), false);
    QVERIFY2(dlg.findChild<QLabel*>("lblStatus")->text().contains("--kind"),
             qPrintable(dlg.findChild<QLabel*>("lblStatus")->text()));
    QCOMPARE(dlg.findChild<QTableWidget*>("grdDictionaries")->rowCount(), 0);
  }

  void theWindowsMenuOpensIt() {
    TableFolder tables;
    TfrmDicMain form({tables.Path()});
    auto* item = form.findChild<QAction*>("miDictionaries");
    QVERIFY(item);
    item->trigger();
    // The search covers only the form's children, so this also checks that the dialog belongs to
    // the form. The form itself is not shown here.
    QTRY_VERIFY(form.findChild<TdlgDictionaries*>("dlgDictionaries"));
    QVERIFY(form.findChild<TdlgDictionaries*>("dlgDictionaries")->isVisible());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestDictionariesDialog)
#include "tst_dictionaries_dialog.moc"
