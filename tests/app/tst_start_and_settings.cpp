// Starting and closing the window: first-run defaults, stored values restored on the
// next start, one table or none present, sizing limits and the button group's layout.
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QtTest>

#include "app/no_dictionary.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

// Starts the window with a missing or prepared settings file and with one table, both or none,
// then checks what it shows and what it writes back on closing. A prepared file has to be in place
// before the window is created, because stored values already take effect during creation. Tests
// across two runs close the first window and let it go out of scope before creating the second.
// The helper turns a column width into a whole percentage of the grid, rounded to nearest, as the
// proportions are stored: 180 of 504 gives (18000 + 252) / 504 = 36.
int Share(int columnWidth, int gridWidth) {
  return (columnWidth * 100 + gridWidth / 2) / gridWidth;
}

}  // namespace

class TestStartAndSettings : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void firstRunShowsRoEnWithFiftyAndEightyPercentColumns() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QVERIFY(w.RoEn()->isChecked());
    QVERIFY(!w.EnRo()->isChecked());
    QVERIFY(w.RoEn()->isEnabled() && w.EnRo()->isEnabled());
    QCOMPARE(w.FirstTitle(), QStringLiteral("Romanian"));
    QCOMPARE(w.form->size(), QSize(665, 412));
    const int width = w.Grid()->width();
    QCOMPARE(w.Grid()->ColumnWidth(0), width * 50 / 100);
    QCOMPARE(w.Grid()->ColumnWidth(1), w.Grid()->viewport()->width() - w.Grid()->ColumnWidth(0));
    QVERIFY(!QFile::exists(SettingsFile()));  // nothing is written before the close
  }

  // The columns end at the grid's right edge: nothing to scroll sideways into, until the
  // user drags the first column past the edge.
  void theColumnsEndAtTheRightEdge() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QScrollBar* sideways = w.Grid()->horizontalScrollBar();
    QCOMPARE(sideways->maximum(), 0);
    w.Grid()->SetColumnWidth(0, w.Grid()->width() * 2);
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("abac"));  // the rows stay where they were
  }

  void showingAgainDoesNotReapplyThePlacement() {
    TableFolder tables;
    WriteSettings("[DicMain]\nWidth=500\nHeight=300\nLeft=11\nTop=12\n");
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    // The stored numbers describe the outer window, frame included, hence frameGeometry and not
    // geometry.
    QCOMPARE(w.form->frameGeometry(), QRect(11, 12, 500, 300));
    // A place different from the stored 11, 12, so that applying the settings again on the second
    // show would be noticed.
    w.form->move(60, 70);
    w.form->hide();  // as into the notification area
    w.form->show();
    QTRY_COMPARE(w.form->pos(), QPoint(60, 70));
    QCOMPARE(w.form->frameGeometry().size(), QSize(500, 300));
  }

  void closeStoresPlacementDirectionAndShares() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Control<QToolButton>("btnClose")->click();
    // No waiting: the click has hidden the window and written the file by the time it returns.
    QVERIFY(!w.form->isVisible());
    const QString text = ReadSettings();
    QVERIFY2(text.startsWith("[DicMain]"), qPrintable(text));
    for (const char* name : {"Maximized=0", "Width=", "Height=", "Left=", "Top=", "ER=0",
                             "RoPercent=50", "EnPercent=50"})
      QVERIFY2(text.contains(QLatin1String(name)), qPrintable(text));
  }

  void storedValuesAreRestoredOnTheNextStart() {
    TableFolder tables;
    int enShare = 0;
    QRect outer;
    {
      WindowUnderTest first(tables.Path());
      QVERIFY(first.Show());
      first.EnRo()->click();
      first.form->move(30, 40);
      first.form->resize(520, 330);
      QTRY_COMPARE(first.Grid()->width(), 520 - 16);
      first.Grid()->SetColumnWidth(0, 180);
      first.ReleaseMouseOverGrid();
      enShare = Share(180, first.Grid()->width());
      outer = first.form->frameGeometry();
      first.form->close();
    }
    WindowUnderTest second(tables.Path());
    QVERIFY(second.EnRo()->isChecked());  // chosen during creation, before the show
    QVERIFY(second.Show());
    QCOMPARE(second.form->frameGeometry(), outer);
    QCOMPARE(second.FirstTitle(), QStringLiteral("English"));
    QCOMPARE(second.Grid()->ColumnWidth(0), second.Grid()->width() * enShare / 100);
    QCOMPARE(second.Grid()->ColumnWidth(1),
             second.Grid()->viewport()->width() - second.Grid()->ColumnWidth(0));
  }

  void aMaximisedCloseKeepsTheEarlierSize() {
    TableFolder tables;
    WriteSettings("[DicMain]\nMaximized=0\nWidth=500\nHeight=300\nLeft=11\nTop=12\n");
    {
      WindowUnderTest first(tables.Path());
      QVERIFY(first.Show());
      QCOMPARE(first.form->frameGeometry(), QRect(11, 12, 500, 300));
      // From here the window fills the screen, but the close must store the size and place it had
      // before; otherwise a later return to normal size would have nothing smaller to go back to.
      first.form->setWindowState(Qt::WindowMaximized);
      QTRY_VERIFY(first.form->isMaximized());
      first.form->close();
    }
    const QString text = ReadSettings();
    for (const char* line : {"Maximized=1", "Width=500", "Height=300", "Left=11", "Top=12"})
      QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    WindowUnderTest second(tables.Path());
    QVERIFY(second.Show());
    QTRY_VERIFY(second.form->isMaximized());
  }

  void storedSharesOutsideTheTotalKeepBothColumnsVisible_data() {
    QTest::addColumn<int>("share");
    // A first share of 150 would leave the second column 130 - 150 = -20 percent.
    QTest::newRow("first column dragged past the total") << 150;
    QTest::newRow("negative") << -20;
    // Fits a 32-bit int, but multiplied by the grid width it no longer does, so the value has to
    // be limited before the pixels are worked out.
    QTest::newRow("huge") << 2000000000;
  }
  void storedSharesOutsideTheTotalKeepBothColumnsVisible() {
    QFETCH(int, share);
    WriteSettings("[DicMain]\nRoPercent=" + QByteArray::number(share) + "\n");
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QVERIFY(w.Grid()->ColumnWidth(0) >= 16);
    QVERIFY(w.Grid()->ColumnWidth(1) >= 16);
  }

  void storedSizeIsHeldToTheMinimum() {
    TableFolder tables;
    WriteSettings("[DicMain]\nWidth=100\nHeight=50\n");
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    // The minimum applies to the outer size, frame included, and holds for stored values as for a
    // later resize.
    QCOMPARE(w.form->frameGeometry().size(), QSize(338, 200));
    w.form->resize(10, 10);
    QCOMPARE(w.form->frameGeometry().size(), QSize(338, 200));
  }

  void onlyOneTablePresent_data() {
    QTest::addColumn<bool>("roEnPresent");
    QTest::addColumn<QByteArray>("storedEr");
    // The stored direction points to the table that is absent; what is on disk has to win.
    QTest::newRow("only re.dat, ER stored") << true << QByteArray("1");
    QTest::newRow("only re.dat") << true << QByteArray("0");
    QTest::newRow("only er.dat, ER not stored") << false << QByteArray("0");
    QTest::newRow("only er.dat") << false << QByteArray("1");
  }
  void onlyOneTablePresent() {
    QFETCH(bool, roEnPresent);
    QFETCH(QByteArray, storedEr);
    WriteSettings("[DicMain]\nER=" + storedEr + "\n");
    TableFolder tables(roEnPresent, !roEnPresent);
    QVERIFY(tables.ok);
    WindowUnderTest w(tables.Path());
    // EndCode is an optional, so this asks that there is no value at all: creation went on. An
    // optional holding 0 would count as true and fail here.
    QVERIFY(!w.form->EndCode());
    QVERIFY(w.Show());
    QCOMPARE(w.RoEn()->isEnabled(), roEnPresent);
    QCOMPARE(w.RoEn()->isChecked(), roEnPresent);
    QCOMPARE(w.EnRo()->isEnabled(), !roEnPresent);
    QCOMPARE(w.EnRo()->isChecked(), !roEnPresent);
    QCOMPARE(w.FirstTitle(), roEnPresent ? QStringLiteral("Romanian") : QStringLiteral("English"));
    w.Box()->setFocus();
    w.Type(roEnPresent ? "ce" : "ho");
    QCOMPARE(w.SelectedHeadword(), roEnPresent ? QStringLiteral("ceas") : QStringLiteral("home"));
    w.EnRo()->click();  // a disabled button cannot be checked by the user
    w.RoEn()->click();
    QCOMPARE(w.RoEn()->isChecked(), roEnPresent);
  }

  void neitherTableEndsCreationWithExitCodeZero() {
    QTemporaryDir empty;
    TfrmDicMain form({empty.path()});
    QCOMPARE(form.EndCode(), std::optional<int>(0));
    QVERIFY(!form.isVisible());
  }

  // The real program in a folder of its own, with no table beside it: it says where it
  // looked (a message window, and the standard error stream for a terminal).
  void neitherTableTellsWhereTheDictionariesAreLookedFor() {
    QTemporaryDir folder;
    const QString program = folder.filePath("vexa-dictionary");
    QVERIFY(QFile::copy(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"), program));
    const QDir installed(folder.filePath("../share/vexa-dictionary"));  // the copy's data folder
    if (installed.exists("re.dat") || installed.exists("er.dat"))
      QSKIP("tables are installed beside the temporary folder");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForStarted(15000));
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT(
        (told += process.readAllStandardError()).contains("vexa-table mkdict"), 15000);
    QVERIFY2(told.contains(QDir::toNativeSeparators(folder.path()).toLocal8Bit()), told);
    QVERIFY(process.state() == QProcess::Running);  // the message waits for the user
    process.kill();
    process.waitForFinished(5000);
  }

  // A first start with a file and no dictionary anywhere: the file becomes the library's
  // first dictionary and the window opens on it, without the "no dictionary" message.
  void aFirstStartWithAFileAddsItAndOpensTheWindow() {
    const QString source = QStringLiteral("/usr/share/dictd/freedict-eng-rom.index");
    if (!QFile::exists(source)) QSKIP("needs dict-freedict-eng-rom");
    QTemporaryDir folder, home;
    const QString program = folder.filePath("vexa-dictionary");
    QVERIFY(QFile::copy(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"), program));
    QVERIFY(QFile::copy(QStringLiteral(VEXA_BIN_DIR "/vexa-table"), folder.filePath("vexa-table")));
    const QDir installed(folder.filePath("../share/vexa-dictionary"));
    if (installed.exists("re.dat") || installed.exists("er.dat"))
      QSKIP("tables are installed beside the temporary folder");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(program, {source});
    QVERIFY(process.waitForStarted(15000));
    const QString tables = home.filePath("vexa-dictionary/tables/er.dat");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tables), 30000);
    QTest::qWait(1000);  // the window opens on them
    QVERIFY(process.state() == QProcess::Running);
    const QByteArray told = process.readAllStandardError();
    QVERIFY2(!told.contains("vexa-table mkdict"), told);  // no "no dictionary" message
    process.kill();
    process.waitForFinished(5000);
  }

  void theMessageNamesEveryFolderAndEndsWhenClosed() {
    const QStringList folders = {QStringLiteral("/opt/a"), QStringLiteral("/usr/share/b")};
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      QCOMPARE(box->objectName(), QStringLiteral("msgNoDictionary"));
      QVERIFY(box->text().contains(QStringLiteral("/opt/a\n  /usr/share/b")));
      QVERIFY(box->text().contains(QStringLiteral("re.dat")));
      seen = true;
      QTest::keyClick(box, Qt::Key_Return);
    });
    ShowNoDictionaryMessage(folders);
    QVERIFY(seen);
  }

  void tablesAreLookedForBesideTheProgramThenInTheDataFolder() {
    const QStringList folders = TfrmDicMain::DefaultTableFolders();
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.first(), QCoreApplication::applicationDirPath());
    QVERIFY2(folders.last().endsWith("/share/vexa-dictionary"), qPrintable(folders.last()));

    QTemporaryDir besideWithout;
    TableFolder installed;
    {
      TfrmDicMain form({besideWithout.path(), installed.Path()});
      QVERIFY(!form.EndCode());
      // The window makes the chosen folder the current one, which is how the choice is read here.
      // canonicalPath resolves links, since the temporary folder may be reached through one.
      QCOMPARE(QDir::currentPath(), QDir(installed.Path()).canonicalPath());
    }
    // The first folder with either table wins as a whole: re.dat in the installed folder is not
    // used to fill the gap beside the program.
    TableFolder beside(false, true);
    TfrmDicMain form({beside.Path(), installed.Path()});
    QCOMPARE(QDir::currentPath(), QDir(beside.Path()).canonicalPath());
    QVERIFY(!form.findChild<QRadioButton*>("rbRE")->isEnabled());  // only er.dat beside it
    QVERIFY(form.findChild<QRadioButton*>("rbER")->isChecked());
  }

  void aboutButtonShowsOnlyInAWideWindow_data() {
    QTest::addColumn<int>("outerWidth");
    // 369 and 368 lie on the two sides of the limit, so a shift of one pixel shows.
    QTest::addColumn<bool>("aboutShown");
    QTest::newRow("369") << 369 << true;
    QTest::newRow("368") << 368 << false;
    QTest::newRow("designed") << 665 << true;
    QTest::newRow("minimum") << 338 << false;
  }
  void aboutButtonShowsOnlyInAWideWindow() {
    QFETCH(int, outerWidth);
    QFETCH(bool, aboutShown);
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    // resize takes the inner size while the limit is on the outer one, so the frame is subtracted.
    const int frame = w.form->frameGeometry().width() - w.form->width();
    w.form->resize(outerWidth - frame, 300);
    QTRY_COMPARE(w.form->frameGeometry().width(), outerWidth);
    auto* about = w.Control<QToolButton>("btnAbout");
    auto* onTop = w.Control<QToolButton>("btnOnTop");
    auto* close = w.Control<QToolButton>("btnClose");
    auto* group = w.Control<QGroupBox>("gbButtons");
    QCOMPARE(about->isVisibleTo(w.form.get()), aboutShown);
    if (aboutShown) {
      QCOMPARE(close->x(), about->x() + about->width() + 1);
      QCOMPARE(group->width(), 103);
    } else {
      // With the about button gone, the close button moves up to the stay-on-top button and the
      // group shrinks by 32, from 103 to 71.
      QCOMPARE(close->x(), onTop->x() + onTop->width() + 1);
      QCOMPARE(group->width(), 71);
    }
    // The grid's place holds the grid above its article pane.
    QCOMPARE(w.Control<QWidget>("splDictionar")->geometry(),
             QRect(8, 72, w.form->width() - 16, w.form->height() - 80));
    QCOMPARE(w.Grid()->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(w.Grid()->width(), w.form->width() - 16);
  }

  void controlsAreNamedPlacedAndCaptioned() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Vexa Dictionary"));
    QCOMPARE(w.Control<QLabel>("lblSearch")->text(), QStringLiteral("&Search"));
    // The buddy is what makes Alt+S, the label's mnemonic, move the focus to the box.
    QCOMPARE(w.Control<QLabel>("lblSearch")->buddy(), w.Box());
    QCOMPARE(w.RoEn()->text(), QStringLiteral("&RO -> EN"));
    QCOMPARE(w.EnRo()->text(), QStringLiteral("&EN  -> RO"));
    QCOMPARE(w.RoEn()->toolTip(), QStringLiteral("Romanian -> English"));
    QCOMPARE(w.EnRo()->toolTip(), QStringLiteral("English -> Romanian"));
    QCOMPARE(w.Control<QToolButton>("btnOnTop")->toolTip(), QStringLiteral("Stay On Top"));
    QVERIFY(w.Control<QToolButton>("btnOnTop")->isCheckable());
    QCOMPARE(w.Control<QToolButton>("btnAbout")->toolTip(), QStringLiteral("About"));
    QCOMPARE(w.Control<QToolButton>("btnClose")->toolTip(), QStringLiteral("Close"));
    QCOMPARE(w.Box()->maxLength(), 59);
    QVERIFY(w.Box()->font().bold());
    QVERIFY(w.RoEn()->font().bold());
    QVERIFY(w.Grid()->font().bold());
    QCOMPARE(w.Control<QGroupBox>("gbSearch")->geometry(), QRect(8, 6, 141, 56));
    QCOMPARE(w.Control<QGroupBox>("gbSense")->geometry(), QRect(157, 6, 85, 56));
    QCOMPARE(w.Box()->geometry(), QRect(8, 24, 125, 21));
  }

  // The suggestion list is not on the first screen: it comes after the first paint, hidden
  // and under the search box's group in the tab order, as the rest of the window.
  void theSuggestionListComesAfterTheFirstScreen() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(!w.Control<QListWidget>("lstSuggest"));
    QVERIFY(w.Show());
    QTRY_VERIFY(w.Control<QListWidget>("lstSuggest") != nullptr);
    auto* list = w.Control<QListWidget>("lstSuggest");
    QVERIFY(!list->isVisible());
    QCOMPARE(list->toolTip(), QStringLiteral("Did you mean"));
    QCOMPARE(list->window(), w.form.get());  // under its heading, in the window itself
  }

  void tabOrderRunsFromTheGridToTheDirectionToTheBox() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QApplication::setActiveWindow(w.form.get());
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTRY_VERIFY(w.Grid()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(w.RoEn()->hasFocus());
    // The second Tab goes straight to the box: the unchecked direction button is no stop of its
    // own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(w.Box()->hasFocus());
  }

  void unchangedProportionsSurviveManyRuns() {
    TableFolder tables;
    // Each run reads what the one before stored. 50 percent of 649 is 324 pixels; cut down, 324
    // reads back as 49 percent and could lose a point per run, while rounding gives (32400 + 324)
    // / 649 = 50.
    for (int run = 0; run < 5; ++run) {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      w.form->close();
    }
    const QString text = ReadSettings();
    QVERIFY2(text.contains("RoPercent=50") && text.contains("EnPercent=50"), qPrintable(text));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestStartAndSettings)
#include "tst_start_and_settings.moc"
