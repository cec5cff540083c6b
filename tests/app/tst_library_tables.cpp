// The window takes the tables of the user's library once it has any, else the
// installed ones, as before.
#include <QDir>
#include <QRadioButton>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestLibraryTables : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }

  void libraryTablesComeFirstOnceTheyExist() {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString tables = data.filePath("vexa-dictionary/tables");
    QCOMPARE(TfrmDicMain::LibraryTableFolder(), tables);
    QCOMPARE(TfrmDicMain::DefaultTableFolders().size(), 2);  // no library yet
    QVERIFY(QDir().mkpath(tables));
    QCOMPARE(TfrmDicMain::DefaultTableFolders().size(), 2);  // a library without tables
    QCOMPARE(WriteEnRo(tables, EnRoEntries()), tblOk);
    const QStringList folders = TfrmDicMain::DefaultTableFolders();
    QCOMPARE(folders.size(), 3);
    QCOMPARE(folders.first(), tables);
    TfrmDicMain form(folders);
    QVERIFY(!form.EndCode());
    QCOMPARE(QDir::currentPath(), QDir(tables).canonicalPath());
    QVERIFY(form.findChild<QRadioButton*>("rbER")->isChecked());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestLibraryTables)
#include "tst_library_tables.moc"
