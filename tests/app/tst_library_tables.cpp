// The window takes the tables of the user's library once it has any, else the
// installed ones, as before, and moves between them at once after a change made in
// the "Dictionaries…" dialog, keeping the search text.
#include <QDir>
#include <QFile>
#include <QTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>
#include <functional>

#include "app/dlg_dictionaries.h"

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

constexpr int kChangeMs = 20000;

// A source of three English headwords whose articles name the dictionary tag.
QString WriteSource(const QTemporaryDir& dir, const QString& tag) {
  const QString path = dir.filePath(tag + QStringLiteral(".tsv"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  for (const char* word : {"dog", "home", "house"})
    file.write(QStringLiteral("%1\t%2 casa %1\n").arg(QLatin1String(word), tag).toUtf8());
  return path;
}

// A DSL source that says its name ("Mic") and kind (en-ro): "house", "casa mic".
bool WriteMicDsl(const QString& path) {
  QFile dsl(path);
  return dsl.open(QIODevice::WriteOnly) &&
         dsl.write("#NAME \"Mic\"\n#INDEX_LANGUAGE \"English\"\n#CONTENTS_LANGUAGE \"Romanian\"\n\n"
                   "house\n\t[trn]casa mic[/trn]\n") > 0;
}

// Runs one change of the window's dialog to its end; whether it was put in place.
bool RunChange(TfrmDicMain& form, const std::function<void(TdlgDictionaries&)>& change) {
  TdlgDictionaries* dlg = form.ShowDictionaries();
  QSignalSpy finished(dlg, &TdlgDictionaries::ChangeFinished);
  change(*dlg);
  return finished.wait(kChangeMs) && finished.last().first().toBool();
}

// A window over installed tables, a library folder of its own (empty), and "hou" typed
// in the English-Romanian direction.
struct TWindowOverInstalled {
  QTemporaryDir data;
  TableFolder installed;
  WindowUnderTest w{installed.Path()};

  bool ShowTyping() {
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    if (!installed.ok || !w.Show()) return false;
    w.EnRo()->click();
    w.Type(QStringLiteral("hou"));
    return w.SelectedHeadword() == QStringLiteral("house");
  }
};

}  // namespace

class TestLibraryTables : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetUpApplicationTitle();
    qputenv("VEXA_DEFAULT_SOURCES", "");  // a new library starts empty here
  }
  void init() { QFile::remove(SettingsFile()); }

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

  // Installed -> library (first add), library rebuilt in place (second add), and back
  // to the installed tables once the library has none left.
  void theWindowMovesWithTheLibraryAtOnce() {
    QTemporaryDir sources;
    TWindowOverInstalled fixture;
    QVERIFY(fixture.ShowTyping());
    WindowUnderTest& w = fixture.w;
    const QString shownBefore = w.SelectedTranslation();
    auto pane = [&] { return w.Control<QTextEdit>("memArticol")->toPlainText(); };

    QVERIFY(RunChange(*w.form, [&](TdlgDictionaries& dlg) {
      dlg.AddSources({WriteSource(sources, QStringLiteral("A"))}, QStringLiteral("en-ro"));
    }));
    QTRY_VERIFY(pane().contains(QStringLiteral("A casa house")));
    QCOMPARE(QDir::currentPath(), QDir(TfrmDicMain::LibraryTableFolder()).canonicalPath());
    QCOMPARE(w.Box()->text(), QStringLiteral("hou"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("house"));
    QVERIFY(w.EnRo()->isChecked());

    QVERIFY(RunChange(*w.form, [&](TdlgDictionaries& dlg) {
      dlg.AddSources({WriteSource(sources, QStringLiteral("B"))}, QStringLiteral("en-ro"));
    }));
    QTRY_VERIFY(pane().contains(QStringLiteral("B casa house")));
    QVERIFY(pane().contains(QStringLiteral("A casa house")));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("house"));
    QCOMPARE(w.Box()->text(), QStringLiteral("hou"));

    for (int left = 2; left > 0; --left) {
      QVERIFY(RunChange(*w.form, [&](TdlgDictionaries& dlg) {
        dlg.findChild<QTableWidget*>("grdDictionaries")->selectRow(0);
        dlg.findChild<QPushButton*>("btnRemove")->click();
      }));
    }
    QTRY_COMPARE(QDir::currentPath(), QDir(fixture.installed.Path()).canonicalPath());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("house"));
    QCOMPARE(w.SelectedTranslation(), shownBefore);
    QCOMPARE(w.Box()->text(), QStringLiteral("hou"));
    QVERIFY(w.RoEn()->isEnabled());
  }

  // "Open with" on a running program: a second start, a real process, names a source
  // file by a path relative to its own folder; the running window adds it to the library
  // and moves to its tables, and the second start ends with exit code 1.
  void aSecondStartAddsTheFilesItNames() {
    QTemporaryDir sources;
    QVERIFY(WriteMicDsl(sources.filePath(QStringLiteral("mic.dsl"))));
    TWindowOverInstalled fixture;
    QVERIFY(fixture.ShowTyping());
    WindowUnderTest& w = fixture.w;

    QProcess second;
    second.setWorkingDirectory(sources.path());
    second.start(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"),
                 {QStringLiteral("mic.dsl"), QStringLiteral("not-a-file")});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(QDir::currentPath(),
                              QDir(TfrmDicMain::LibraryTableFolder()).canonicalPath(), kChangeMs);
    QTRY_VERIFY(w.Control<QTextEdit>("memArticol")->toPlainText().contains("casa mic"));
    QCOMPARE(w.Box()->text(), QStringLiteral("hou"));
  }

  // A first start with a file: the window starts (a process of its own, in a desktop
  // session of its own) and adds the file to the library.
  void aFirstStartWithAFileAddsIt() {
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("run")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
    const QString dsl = home.filePath(QStringLiteral("mic.dsl"));
    QVERIFY(WriteMicDsl(dsl));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"), {dsl});
    QVERIFY(first.waitForStarted());
    QFile library(home.filePath(QStringLiteral("data/vexa-dictionary/library.tsv")));
    auto listed = [&] {
      return library.open(QIODevice::ReadOnly) && library.readAll().contains("Mic\ten-ro");
    };
    QTRY_VERIFY_WITH_TIMEOUT((library.close(), listed()), kChangeMs);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished());
  }

  void sourceArgumentsAreTheFilesNamed() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("house"));
    QFile(file).open(QIODevice::WriteOnly);
    QCOMPARE(TfrmDicMain::SourceArguments({"vexa-dictionary", file, "--tray", dir.path()}),
             QStringList{file});
    QCOMPARE(TfrmDicMain::SourceArguments({"vexa-dictionary", "--popup", file}), QStringList{});
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestLibraryTables)
#include "tst_library_tables.moc"
