// The window's desktop wiring: its icon, Escape to the tray (a plain minimise where the
// desktop has none), the stay-on-top button kept from one run to the next, the tray menu,
// the about dialog, and a second start of the program handing over to this one.
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "app/dlg_dic_about.h"
#include "app/main_loop.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestDesktopWiring : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void escapeInTheBoxMinimisesAndTypesNothing() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("ca"));
    QTest::keyClick(w.Box(), Qt::Key_Escape);
    QTRY_VERIFY(w.form->isMinimized() || !w.form->isVisible());
    QCOMPARE(w.Box()->text(), QStringLiteral("ca"));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
  }

  void stayOnTopIsKeptForTheNextStart() {
    TableFolder tables;
    {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      auto* onTop = w.Control<QToolButton>("btnOnTop");
      QVERIFY(!onTop->isChecked());
      QVERIFY(!w.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      QTest::mouseClick(onTop, Qt::LeftButton);
      QVERIFY(onTop->isChecked());
      QVERIFY(w.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      w.form->close();
    }
    QVERIFY(ReadSettings().contains(QStringLiteral("OnTop=1")));
    WindowUnderTest again(tables.Path());
    QVERIFY(again.Show());
    QVERIFY(again.Control<QToolButton>("btnOnTop")->isChecked());
    QVERIFY(again.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

  // The window (and so the tray, which shows the window's icon) carries the program's
  // picture at every installed size, the about dialog's 48 x 48 picture among them.
  void windowIconIsTheProgramPictureAtEverySize() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    const QIcon icon = w.form->windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{48, 48}, {128, 128}, {256, 256}}));
    const auto argb = [](const QPixmap& p) {
      return p.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QCOMPARE(argb(icon.pixmap(QSize(48, 48))), argb(DictionaryPicture()));
    QVERIFY(!argb(DictionaryPicture()).isNull());
  }

  void trayMenuOffersRestoreByDefaultAndClose() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    auto* menu = w.Control<QMenu>("pmnuTray");
    QVERIFY(menu);
    QList<QAction*> items;  // the separators left out
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items.append(action);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->text(), QStringLiteral("Restore"));
    QCOMPARE(menu->defaultAction(), items[0]);
    QCOMPARE(items[1]->text(), QStringLiteral("Look Up Selected Words"));
    QCOMPARE(items[2]->text(), QStringLiteral("Look Up Words Copied Twice"));
    QCOMPARE(items[3]->text(), QStringLiteral("Close"));

    w.form->showMinimized();
    QTRY_VERIFY(w.form->isMinimized() || !w.form->isVisible());
    items[0]->trigger();
    QTRY_VERIFY(w.form->isVisible() && !w.form->isMinimized());

    items[3]->trigger();
    QTRY_VERIFY(!w.form->isVisible());
    QVERIFY(ReadSettings().contains(QStringLiteral("OnTop=0")));  // the close sequence ran
  }

  // The tray menu is used while the window is hidden in the notification area: its "Close"
  // runs the close sequence and ends the program's run all the same.
  void trayMenuCloseWhileHiddenEndsTheRun() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QTimer::singleShot(0, w.form.get(), [&] {
      w.form->showMinimized();
      w.form->hide();  // where the desktop has a tray, the tray component hides it
      w.Control<QMenu>("pmnuTray")->findChild<QAction*>(QStringLiteral("pmiClose"))->trigger();
    });
    QTimer stuck;  // a run that does not end fails the test instead of hanging it
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, this, [] { QCoreApplication::exit(99); });
    stuck.start(30000);
    QCOMPARE(RunUntilClosed(*w.form), 0);
    QVERIFY(!w.form->isVisible());
    QVERIFY(ReadSettings().contains(QStringLiteral("OnTop=0")));  // the close sequence ran
  }

  void aboutDialogOpensCentredAndLeavesTheSearchTextAlone() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("ac"));
    QString title;
    QPoint offset;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->objectName();
      offset = dialog->frameGeometry().center() - w.form->frameGeometry().center();
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(w.Control<QToolButton>("btnAbout"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("dlgDicAbout"));
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    QCOMPARE(w.Box()->text(), QStringLiteral("ac"));
  }

  // A second start is a real process: it hands over, ends with exit code 1 and shows
  // nothing; this window comes back from its minimised state.
  void secondStartHandsOverAndEndsWithOne() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.form->showMinimized();
    QTRY_VERIFY(w.form->isMinimized() || !w.form->isVisible());

    QProcess second;
    second.setProgram(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"));
    second.setArguments({QStringLiteral("first"), QStringLiteral("second")});
    second.start();
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QTRY_VERIFY(w.form->isVisible() && !w.form->isMinimized());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestDesktopWiring)
#include "tst_desktop_wiring.moc"
