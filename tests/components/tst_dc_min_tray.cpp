// The tray component's state machine against a recording notification area.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

#include "components/dc_min_tray.h"
#include "tray_recorder.h"

// Drives TDCMinTray through minimising, restoring and changes of mode, hint and menu, then
// compares the window's state with the ordered calls that reached the notification area. A
// TFixture joins a shown window to a component that owns the TTrayRecorder, and its tray pointer
// looks into that recorder. Commands enter through the component or the window, icon clicks
// through the recorder, and results are read from the recorder's log and fields. Tests minimise
// through Minimise(), since the component's reaction is queued and must be delivered before
// anything is checked.
Q_DECLARE_METATYPE(TTrayClick)
Q_DECLARE_METATYPE(TDCRestoreMode)
Q_DECLARE_METATYPE(TDCTrayMode)

namespace {

// A shown main window with its tray component on a recorder.
struct TFixture {
  // Declared before the component so that it is destroyed after it; the other way round the window
  // would delete its component and the unique_ptr would delete it again.
  QWidget window;
  // Not owned: the recorder belongs to the component, so this dangles once the component is reset.
  TTrayRecorder* tray = nullptr;
  std::unique_ptr<TDCMinTray> component;

  explicit TFixture(bool trayAvailable = true) {
    auto recorder = std::make_unique<TTrayRecorder>();
    recorder->available = trayAvailable;
    // Taken before the move, which leaves the local unique_ptr empty.
    tray = recorder.get();
    component = std::make_unique<TDCMinTray>(&window, std::move(recorder));
    window.show();
  }
  // Minimises the window as its minimise button does, and lets the
  // component's queued reaction run.
  void Minimise() {
    window.showMinimized();
    QCoreApplication::sendPostedEvents();
  }
  // Not the opposite of Normal(): a window minimised to the taskbar is still visible to Qt and
  // satisfies neither.
  bool InTray() const { return !window.isVisible() && component->Minimized(); }
  bool Normal() const {
    return window.isVisible() && !window.isMinimized() && !component->Minimized();
  }
};

}  // namespace

class TestDCMinTray : public QObject {
  Q_OBJECT

 private slots:
  // The tip falls back to this name when no hint is set, which two tests below compare against.
  void initTestCase() { QGuiApplication::setApplicationDisplayName("Vexa Dictionary"); }
  void minimiseHidesIntoTheTray();
  void iconClickRestoresByMode_data();
  void iconClickRestoresByMode();
  void menuRestoreAndUnminimiseBringBack_data();
  void menuRestoreAndUnminimiseBringBack();
  void withoutTrayTheWindowStaysMinimised();
  void hideWhenMinimizedOffKeepsTaskbarWindow();
  void hideWhenMinimizedAppliesWhileMinimised();
  void trayModeSwitches_data();
  void trayModeSwitches();
  void hintIsCutAndUpdated_data();
  void hintIsCutAndUpdated();
  void emptyHintWhileShownGivesEmptyTip();
  void rightClickPopsTheMenuUp();
  void menuDestroyedFirstIsForgotten();
  void iconGoesWithComponentOrWindow();
};

void TestDCMinTray::minimiseHidesIntoTheTray() {
  TFixture f;
  QVERIFY(f.tray->calls.isEmpty());
  f.Minimise();
  QVERIFY(f.InTray());
  QCOMPARE(f.tray->calls, QStringList{"add"});
  QVERIFY(f.tray->shown);
  QCOMPARE(f.tray->tip, QString("Vexa Dictionary"));
}

void TestDCMinTray::iconClickRestoresByMode_data() {
  QTest::addColumn<TDCRestoreMode>("mode");
  QTest::addColumn<TTrayClick>("click");
  QTest::addColumn<bool>("restores");
  QTest::newRow("double-click mode, click") << rmDblClick << TTrayClick::LeftUp << false;
  QTest::newRow("double-click mode, double-click")
      << rmDblClick << TTrayClick::LeftDoubleClick << true;
  QTest::newRow("click mode, click") << rmClick << TTrayClick::LeftUp << true;
  // Sends the double-click event alone, without the LeftUp a real mouse would deliver first, to
  // show that click mode ignores it.
  QTest::newRow("click mode, double-click") << rmClick << TTrayClick::LeftDoubleClick << false;
  QTest::newRow("right click") << rmClick << TTrayClick::RightUp << false;
}

void TestDCMinTray::iconClickRestoresByMode() {
  QFETCH(TDCRestoreMode, mode);
  QFETCH(TTrayClick, click);
  QFETCH(bool, restores);
  TFixture f;
  QCOMPARE(f.component->RestoreMode(), rmDblClick);
  f.component->SetRestoreMode(mode);
  f.Minimise();
  f.tray->Click(click);
  QCOMPARE(f.Normal(), restores);
  QCOMPARE(f.InTray(), !restores);
  QCOMPARE(f.tray->shown, !restores);
  QCOMPARE(f.component->IconAdded(), !restores);
}

void TestDCMinTray::menuRestoreAndUnminimiseBringBack_data() {
  QTest::addColumn<bool>("byMenu");
  QTest::newRow("RestoreApplication") << true;
  QTest::newRow("window un-minimised from outside") << false;
}

void TestDCMinTray::menuRestoreAndUnminimiseBringBack() {
  QFETCH(bool, byMenu);
  TFixture f;
  f.Minimise();
  if (byMenu) f.component->RestoreApplication();
  else f.window.setWindowState(Qt::WindowNoState);
  // Checked without delivering posted events, so both ways back have to take effect within the
  // call itself.
  QVERIFY(f.Normal());
  QCOMPARE(f.tray->calls, QStringList({"add", "remove"}));
}

void TestDCMinTray::withoutTrayTheWindowStaysMinimised() {
  TFixture f(false);
  f.Minimise();
  // With no notification area a hidden window would have no icon to bring it back, so it has to
  // stay visible and minimised.
  QVERIFY(f.window.isVisible());
  QVERIFY(f.window.isMinimized());
  f.window.showNormal();
  QVERIFY(f.Normal());
  QVERIFY(!f.component->IconAdded());
}

void TestDCMinTray::hideWhenMinimizedOffKeepsTaskbarWindow() {
  TFixture f;
  f.component->SetHideWhenMinimized(false);
  f.Minimise();
  QVERIFY(f.window.isVisible());
  // Hiding and the icon are independent: the icon is added on minimising even though the window
  // stays in the taskbar.
  QVERIFY(f.component->IconAdded());
}

void TestDCMinTray::hideWhenMinimizedAppliesWhileMinimised() {
  TFixture f;
  f.Minimise();
  // The setting acts at once on a window that is already minimised, in both directions, without
  // another Minimise().
  f.component->SetHideWhenMinimized(false);
  QVERIFY(f.window.isVisible());
  QVERIFY(f.window.isMinimized());
  f.component->SetHideWhenMinimized(true);
  QVERIFY(!f.window.isVisible());
}

void TestDCMinTray::trayModeSwitches_data() {
  QTest::addColumn<bool>("minimised");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<bool>("iconAfter");
  // The calls column holds the whole log at the end. While normal, leaving tmAlways removes the
  // icon, giving add, remove; while minimised the icon is still needed, so the log stays at the
  // first add.
  QTest::newRow("back to on-minimise while normal")
      << false << QStringList({"add", "remove"}) << false;
  QTest::newRow("back to on-minimise while minimised") << true << QStringList({"add"}) << true;
}

void TestDCMinTray::trayModeSwitches() {
  QFETCH(bool, minimised);
  QFETCH(QStringList, calls);
  QFETCH(bool, iconAfter);
  TFixture f;
  f.component->SetTrayMode(tmAlways);
  f.component->SetTrayMode(tmAlways);  // unchanged: nothing
  QCOMPARE(f.tray->calls, QStringList{"add"});
  if (minimised) {
    f.Minimise();
    QVERIFY(f.InTray());
    QCOMPARE(f.tray->calls, QStringList{"add"});  // the icon is already there
  }
  f.component->SetTrayMode(tmOnMinimize);
  QCOMPARE(f.tray->calls, calls);
  QCOMPARE(f.component->IconAdded(), iconAfter);
}

void TestDCMinTray::hintIsCutAndUpdated_data() {
  QTest::addColumn<QString>("hint");
  QTest::addColumn<QString>("tip");
  const QString long70 = QString(70, 'h');
  QTest::newRow("short") << "Vexa"
                         << "Vexa";
  // 63 UTF-16 units is the longest tip passed on whole; from 70 only the first 63 remain.
  QTest::newRow("63 characters") << QString(63, 'x') << QString(63, 'x');
  QTest::newRow("70 characters") << long70 << long70.left(63);
  // 62 letters and a surrogate pair make 64 units. A plain cut at 63 would keep half of the pair,
  // so the pair is dropped whole and 62 units are left.
  QTest::newRow("pair at the cut")
      << QString(62, 'y') + QString::fromUcs4(U"\U0001F4D6") << QString(62, 'y');
}

void TestDCMinTray::hintIsCutAndUpdated() {
  QFETCH(QString, hint);
  QFETCH(QString, tip);
  // A hint reaches the icon in two ways, with Add when the icon appears and with SetTip while it
  // is shown; each fixture checks the cut on one of them.
  TFixture added;
  added.component->SetHint(hint);
  QVERIFY(added.tray->calls.isEmpty());  // no icon yet: only stored
  added.Minimise();
  QCOMPARE(added.tray->tip, tip);

  TFixture updated;
  updated.Minimise();
  updated.component->SetHint(hint);
  QCOMPARE(updated.tray->calls, QStringList({"add", "tip"}));
  QCOMPARE(updated.tray->tip, tip);
  updated.component->SetHint(hint);  // unchanged: nothing
  QCOMPARE(updated.tray->calls.size(), 2);
}

void TestDCMinTray::emptyHintWhileShownGivesEmptyTip() {
  TFixture f;
  f.component->SetHint("Tip");
  f.Minimise();
  f.component->SetHint("");
  QCOMPARE(f.tray->tip, QString());
  // Restoring removes the icon, so the next Minimise() goes through Add again instead of SetTip.
  f.component->RestoreApplication();
  f.Minimise();
  QCOMPARE(f.tray->tip, QString("Vexa Dictionary"));  // the title stands in on add
}

void TestDCMinTray::rightClickPopsTheMenuUp() {
  TFixture f;
  QMenu menu;
  f.component->SetPopupMenu(&menu);
  f.Minimise();
  f.tray->Click(TTrayClick::RightUp);
  QCOMPARE(f.tray->poppedMenu, &menu);
  // TTrayClick carries no position, so the menu's place has to come from CursorPos().
  QCOMPARE(f.tray->poppedAt, f.tray->cursor);
  QVERIFY(f.InTray());
}

void TestDCMinTray::menuDestroyedFirstIsForgotten() {
  TFixture f;
  auto menu = std::make_unique<QMenu>();
  f.component->SetPopupMenu(menu.get());
  // The component does not own the menu and has to notice its destruction; otherwise the right
  // click below would hand a dead menu to Popup.
  menu.reset();
  QCOMPARE(f.component->PopupMenu(), nullptr);
  f.Minimise();
  f.tray->Click(TTrayClick::RightUp);
  QVERIFY(!f.tray->calls.contains("popup"));
}

void TestDCMinTray::iconGoesWithComponentOrWindow() {
  TFixture f;
  QStringList removed;
  // After the reset f.tray dangles, so the calls are read from this local list.
  f.tray->mirror = &removed;  // the recorder goes with the component
  f.component->SetTrayMode(tmAlways);
  f.component.reset();
  QCOMPARE(removed, QStringList({"add", "remove"}));

  auto window = std::make_unique<QWidget>();
  auto recorder = std::make_unique<TTrayRecorder>();
  QStringList calls;
  recorder->mirror = &calls;
  // A raw pointer, because the window deletes the component; a second owner would delete it twice.
  auto* owned = new TDCMinTray(window.get(), std::move(recorder));  // owned by the window
  owned->SetTrayMode(tmAlways);
  // Attached before the window goes, to prove that the component was destroyed with it.
  QSignalSpy gone(owned, &QObject::destroyed);
  window.reset();
  QCOMPARE(gone.size(), 1);
  // The icon must be removed even when the component dies during the window's own destruction, or
  // it would be left in the notification area.
  QCOMPARE(calls, QStringList({"add", "remove"}));
}

QTEST_MAIN(TestDCMinTray)
#include "tst_dc_min_tray.moc"
