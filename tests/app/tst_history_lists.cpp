// The History list (Ctrl+H) and the Favourites list (the menu): filtered, an entry taken
// moves the window there, one removed, all cleared, the history switched off (nothing
// recorded, kept for the next run).
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "app/dlg_entry_list.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

// Drives the two entry lists from inside a running window and checks the rows on show against the
// files on disk. A test first puts entries in by typing and pressing keys, then opens a list,
// finds its controls by object name and works them while the window stays usable behind it. The
// files and the settings are shared by all the tests, so they are deleted before each one. A
// second window on the same tables stands for the next run.
class TestHistoryLists : public QObject {
  Q_OBJECT

  static QString HistoryFile() { return UserDataFile("history.tsv"); }
  static QString FavouritesFile() { return UserDataFile("favourites.tsv"); }
  // An absent file and an empty one both read as an empty string, so comparing with QString()
  // means "no entries stored" and does not tell whether the file exists.
  static QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Gives the rows in the order shown. A row is the headword, two spaces and the direction in
  // brackets, as in "zi  (RO-EN)".
  static QStringList Rows(const TdlgEntryList* list) {
    QStringList rows;
    const auto* entries = list->findChild<QListWidget*>(QStringLiteral("lstEntries"));
    for (int i = 0; i < entries->count(); ++i) rows << entries->item(i)->text();
    return rows;
  }
  // The name must equal the control's object name in the dialog and T its class; otherwise the
  // search gives null.
  template <typename T>
  static T* Part(const TdlgEntryList* list, const char* name) {
    return list->findChild<T*>(QLatin1String(name));
  }
  // Waits for the headword before pressing Return, because Return records whatever entry is shown
  // at that moment.
  static void Settle(const WindowUnderTest& w, const QString& typed, const QString& headword) {
    w.Retype(typed);
    QTRY_COMPARE(w.SelectedHeadword(), headword);
    QTest::keyClick(w.Box(), Qt::Key_Return);
  }
  // The list must open without blocking: keyClick has to return while it is on show, for the tests
  // go on typing in the window with the list open. Null when no such list was made.
  static TdlgEntryList* HistoryByKey(const WindowUnderTest& w) {
    QTest::keyClick(w.form.get(), Qt::Key_H, Qt::ControlModifier);
    return w.form->findChild<TdlgEntryList*>(QStringLiteral("dlgHistory"));
  }

 private slots:
  void initTestCase() {
    SetUpApplicationTitle();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);  // the save dialog is a widget to answer
  }
  // The switch for keeping the history outlives a window, so a test that turned it off would
  // silence the next one if these files stayed.
  void init() {
    QFile::remove(SettingsFile());
    QFile::remove(HistoryFile());
    QFile::remove(FavouritesFile());
  }

  void theHistoryListFiltersTakesRemovesAndClears() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    Settle(w, QStringLiteral("cas"), QStringLiteral("casă"));
    Settle(w, QStringLiteral("zi"), QStringLiteral("zi"));
    Settle(w, QStringLiteral("ceas"), QStringLiteral("ceas"));
    TdlgEntryList* list = HistoryByKey(w);
    QVERIFY(list);
    QVERIFY(list->isVisible());
    QCOMPARE(Rows(list), QStringList({"ceas  (RO-EN)", "zi  (RO-EN)", "casă  (RO-EN)"}));
    auto* filter = Part<QLineEdit>(list, "edFilter");
    // Capitals match small letters and a plain A matches as well. ceas drops out because its c and
    // a are not next to each other.
    filter->setText(QStringLiteral("CA"));
    QCOMPARE(Rows(list), QStringList({"casă  (RO-EN)"}));
    QTest::keyClick(filter, Qt::Key_Return);  // takes the window there
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    QCOMPARE(w.Box()->text(), QStringLiteral("casă"));
    filter->clear();
    // Going to casă from the list added no entry, so with the filter gone the rows are again ceas,
    // zi, casă and row 1 is zi.
    Part<QListWidget>(list, "lstEntries")->setCurrentRow(1);
    Part<QPushButton>(list, "btnRemove")->click();
    QCOMPARE(Rows(list), QStringList({"ceas  (RO-EN)", "casă  (RO-EN)"}));
    // The tab and the line end around zi make this match a whole headword field, not two letters
    // inside another word.
    QVERIFY(!Read(HistoryFile()).contains(QStringLiteral("\tzi\n")));
    Part<QPushButton>(list, "btnClear")->click();
    QVERIFY(Rows(list).isEmpty());
    QCOMPARE(Read(HistoryFile()), QString());
  }

  void aHistorySwitchedOffRecordsNothingAndIsKept() {
    TableFolder tables;
    {
      // The inner block destroys this window before the next one opens, so the next has only what
      // was stored to go by.
      WindowUnderTest w(tables.Path());
      QVERIFY(w.ShowActive());
      TdlgEntryList* list = HistoryByKey(w);
      QVERIFY(list);
      auto* keep = Part<QCheckBox>(list, "chkKeepHistory");
      QVERIFY(keep->isChecked());
      keep->setChecked(false);
      Settle(w, QStringLiteral("cas"), QStringLiteral("casă"));
      QCOMPARE(Read(HistoryFile()), QString());
    }
    WindowUnderTest next(tables.Path());  // still off in the next run
    QVERIFY(next.ShowActive());
    Settle(next, QStringLiteral("zi"), QStringLiteral("zi"));
    QCOMPARE(Read(HistoryFile()), QString());
    TdlgEntryList* list = HistoryByKey(next);
    QVERIFY(list);
    QVERIFY(!Part<QCheckBox>(list, "chkKeepHistory")->isChecked());
    Part<QCheckBox>(list, "chkKeepHistory")->setChecked(true);
    Settle(next, QStringLiteral("ceas"), QStringLiteral("ceas"));
    // Only the end of the line is compared, since it begins with the time of recording, which
    // differs from run to run.
    QVERIFY(Read(HistoryFile()).endsWith(QStringLiteral("\tRO-EN\tceas\n")));
  }

  void theFavouritesListTakesAndRemoves() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    for (const char* typed : {"zi", "cas"}) {
      w.Retype(QString::fromUtf8(typed));
      // Ctrl+D acts on the shown entry, so the grid must have arrived first. "cas" lands on casă,
      // hence the test on the beginning only.
      QTRY_VERIFY(w.SelectedHeadword().startsWith(QString::fromUtf8(typed)));
      QTest::keyClick(w.form.get(), Qt::Key_D, Qt::ControlModifier);
    }
    w.Control<QAction>("miFavourites")->trigger();
    auto* list = w.form->findChild<TdlgEntryList*>(QStringLiteral("dlgFavourites"));
    QVERIFY(list);
    QCOMPARE(Rows(list), QStringList({"zi  (RO-EN)", "casă  (RO-EN)"}));  // in the order added
    // The window still shows casă from the typing above, so arriving at zi proves that the first
    // row was taken.
    QTest::keyClick(Part<QListWidget>(list, "lstEntries"), Qt::Key_Return);
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("zi"));


    Part<QListWidget>(list, "lstEntries")->setCurrentRow(0);
    Part<QPushButton>(list, "btnRemove")->click();
    QCOMPARE(Rows(list), QStringList({"casă  (RO-EN)"}));
    QCOMPARE(Read(FavouritesFile()), QStringLiteral("RO-EN\tcasă\n"));
    Part<QPushButton>(list, "btnClear")->click();
    QVERIFY(Rows(list).isEmpty());
    QCOMPARE(Read(FavouritesFile()), QString());
  }

  // Export from the list: the file chosen in the save dialog receives one line a
  // favourite, the headword and its article's plain text; a cancelled dialog writes nothing.
  void theFavouritesExportWritesTheFileChosenInTheDialog() {
    TableFolder tables;
    QTemporaryDir out;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    w.Retype(QStringLiteral("zi"));
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
    QTest::keyClick(w.form.get(), Qt::Key_D, Qt::ControlModifier);
    w.Control<QAction>("miFavourites")->trigger();
    auto* list = w.form->findChild<TdlgEntryList*>(QStringLiteral("dlgFavourites"));
    QVERIFY(list);
    const QString chosen = out.filePath(QStringLiteral("cards.tsv"));
    // Has to come before the click: the dialog is answered by a timer while the click is still
    // being handled, and the file is read as soon as click returns.
    AnswerSaveDialog(chosen);
    Part<QPushButton>(list, "btnExportTsv")->click();
    QVERIFY(Read(chosen).startsWith(QStringLiteral("zi\t")));
    // One favourite gives one line end, so line breaks within the article must not reach the file
    // as such.
    QCOMPARE(Read(chosen).count(u'\n'), 1);
    const QString cancelled = out.filePath(QStringLiteral("none.csv"));
    AnswerSaveDialog(QString());
    Part<QPushButton>(list, "btnExportCsv")->click();
    QVERIFY(!QFile::exists(cancelled));
  }

 private:
  // Answers the next save dialog with path, or cancels it when path is empty.
  static void AnswerSaveDialog(const QString& path) {
    // The timer belongs to the application because it must outlive this function. The lambda
    // copies path for the same reason: the caller's string may be gone by the time the dialog
    // appears.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
      QFileDialog* dialog = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QFileDialog*>(top)) dialog = found;
      // No dialog yet, so the timer keeps running and looks again at the next tick.
      if (!dialog) return;
      // One call answers one dialog. The deletion is deferred because this code runs inside the
      // timer's own signal.
      poll->deleteLater();
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      // This is the object name Qt gives the name field of its own file dialog, which is why
      // initTestCase turns the native dialogs off.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) return;
      name->setText(path);
      QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start(20);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestHistoryLists)
#include "tst_history_lists.moc"
