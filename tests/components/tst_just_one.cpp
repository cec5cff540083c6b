// The single-instance guard against a real second process.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "components/dc_min_tray.h"
#include "components/just_one.h"
#include "platform/desktop/private_folder.h"
#include "platform/desktop/user_lock.h"
#include "tray_recorder.h"

namespace {

// What the first instance's handler saw.
struct THandOver {
  // Counted rather than flagged, so that a hand-over delivered twice is noticed.
  int calls = 0;
  QStringList params;
  // Has to be found out inside the handler, because the file is gone again once the second start
  // has ended.
  bool fileInPrivateFolder = false;
};

}  // namespace

// Runs the guard in this process and a helper program as the second start in a real one. Both meet
// in the same private folder under the same name, and the helper's exit code tells what it found:
// 1 when another instance holds the name, 0 when none does.
class TestJustOne : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void secondStartHandsOverAndEnds_data();
  void secondStartHandsOverAndEnds();
  void withoutHandlerTheWindowComesBack();
  void windowComesBackFromTheTray();
  void otherNamesAreNotAnswered_data();
  void otherNamesAreNotAnswered();
  void unreadableFileGivesEmptyList();
  void unansweredSecondStartStillEnds();
  void staleSocketIsReplaced();
  void socketIsReachableByTheUserAlone();
  void handlerMayDestroyTheGuard();

 private:
  // Runs the second-start program under mutexName with args; returns its
  // exit code, or -1 when it crashed or did not end in time.
  int RunSecondStart(const QString& mutexName, const QStringList& args,
                     bool returnToCaller = false);
  void Guard(TJustOne& guard, THandOver* record, bool keepDefault);

  // Serves as the runtime folder, in which the lock, the socket and the hand-over file are made.
  QTemporaryDir runtime_;
  // Given to second starts as TMPDIR; it must stay empty, since nothing of the hand-over may go
  // through a shared folder.
  QTemporaryDir sharedTemp_;
  QString mutexName_;
  int round_ = 0;
};

void TestJustOne::initTestCase() {
  QVERIFY(runtime_.isValid() && sharedTemp_.isValid());
  // Set before the first use of PrivateFolder(). Second starts inherit it through the copied
  // environment, and so look in the same folder as this process.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  QVERIFY(!TJustOne::PrivateFolder().isEmpty());
  QVERIFY(TJustOne::PrivateFolder().startsWith(runtime_.path()));
}

void TestJustOne::init() {
  // A new name for every run of a test or data row keeps locks and sockets of earlier ones out of
  // the way: process 4711 in its third round uses VexaTest4711x3.
  mutexName_ = QString("VexaTest%1x%2").arg(QCoreApplication::applicationPid()).arg(++round_);
}

int TestJustOne::RunSecondStart(const QString& mutexName, const QStringList& args,
                                bool returnToCaller) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VEXA_TEST_MUTEX", mutexName);
  env.insert("TMPDIR", sharedTemp_.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  if (returnToCaller) env.insert("VEXA_TEST_RETURN", "1");
  process.setProcessEnvironment(env);
  process.start(JUST_ONE_SECOND_START, args);
  // The first instance replies from this event loop: wait while running it.
  QSignalSpy finished(&process, &QProcess::finished);
  // A program that cannot be started never sends finished, so it too ends here after 20 seconds.
  // The result -1 differs from both codes the tests expect, and QProcess kills a program still
  // running when it goes out of scope.
  if (!finished.wait(20000) || process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

// Sets the name and the handler before CheckInstance(), which acts on both. With a null record no
// handler is set, so the guard's own reaction is all there is.
void TestJustOne::Guard(TJustOne& guard, THandOver* record, bool keepDefault) {
  guard.SetMutexName(mutexName_);
  if (record) {
    guard.SetOnStartInstance([record, keepDefault](TJustOne*, const QStringList& params,
                                                   bool& useDefault) {
      ++record->calls;
      record->params = params;
      QString file = TJustOne::ParameterFilePath();
      record->fileInPrivateFolder =
          QFileInfo(file).isFile() && QFileInfo(file).absolutePath() == TJustOne::PrivateFolder();
      // The handler's answer: false keeps the guard from bringing the window back.
      useDefault = keepDefault;
    });
  }
  guard.CheckInstance();
}

void TestJustOne::secondStartHandsOverAndEnds_data() {
  QTest::addColumn<bool>("keepDefault");
  QTest::addColumn<bool>("returnToCaller");
  QTest::newRow("default reaction") << true << false;
  QTest::newRow("handler declines it") << false << false;
  QTest::newRow("caller ends the second start") << true << true;
}

void TestJustOne::secondStartHandsOverAndEnds() {
  QFETCH(bool, keepDefault);
  QFETCH(bool, returnToCaller);
  QWidget window;
  window.show();
  // Starts minimised, so that the default reaction leaves a visible trace and its absence can be
  // told as well.
  window.showMinimized();
  THandOver record;
  TJustOne guard(&window);
  Guard(guard, &record, keepDefault);
  QVERIFY(guard.IsListening());

  QCOMPARE(RunSecondStart(mutexName_, {"alpha", "two words"}, returnToCaller), 1);

  QCOMPARE(record.calls, 1);
  QString program = QFileInfo(JUST_ONE_SECOND_START).canonicalFilePath();
  // The program's own path comes first, and an argument with a space in it arrives as one entry.
  QCOMPARE(record.params, QStringList({program, "alpha", "two words"}));
  QVERIFY(record.fileInPrivateFolder);
  QVERIFY(!QFileInfo::exists(TJustOne::ParameterFilePath()));
  // QDir leaves out names that begin with a dot unless Hidden is given, so without it such a file
  // would go unnoticed.
  QVERIFY(QDir(sharedTemp_.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  // With the default kept the window is restored; with the default declined it is still minimised.
  QCOMPARE(window.isMinimized(), !keepDefault);
  QVERIFY(window.isVisible());
}

void TestJustOne::withoutHandlerTheWindowComesBack() {
  QWidget window;
  window.show();
  window.hide();  // as the tray leaves it
  // The window is now both hidden and minimised, so merely showing it again would not be enough.
  window.setWindowState(Qt::WindowMinimized);
  TJustOne guard(&window);
  Guard(guard, nullptr, true);

  QCOMPARE(RunSecondStart(mutexName_, {"x"}), 1);

  QVERIFY(window.isVisible());
  QVERIFY(!window.isMinimized());
  QVERIFY(!QFileInfo::exists(TJustOne::ParameterFilePath()));
}

void TestJustOne::windowComesBackFromTheTray() {
  QWidget window;
  auto recorder = std::make_unique<TTrayRecorder>();
  // The recorder's ownership passes to minTray below; this pointer is good for as long as minTray
  // lives.
  TTrayRecorder* tray = recorder.get();
  TDCMinTray minTray(&window, std::move(recorder));
  window.show();
  window.showMinimized();
  // The window goes to the tray only once posted events are delivered, so they are sent before the
  // check.
  QCoreApplication::sendPostedEvents();
  QVERIFY(!window.isVisible());
  TJustOne guard(&window);
  Guard(guard, nullptr, true);

  QCOMPARE(RunSecondStart(mutexName_, {}), 1);

  QVERIFY(window.isVisible());
  QVERIFY(!window.isMinimized());
  QVERIFY(!minTray.Minimized());
  // One icon added and one removed: coming back through the guard goes through the tray's own
  // restore and leaves no icon behind.
  QCOMPARE(tray->calls, QStringList({"add", "remove"}));
}

void TestJustOne::otherNamesAreNotAnswered_data() {
  QTest::addColumn<QString>("secondName");
  QTest::newRow("another name") << "VexaOtherName";
  QTest::newRow("guard off") << "";
  QTest::newRow("name with folder separators") << "../Vexa/Test";
}

void TestJustOne::otherNamesAreNotAnswered() {
  QFETCH(QString, secondName);
  QWidget window;
  THandOver record;
  TJustOne guard(&window);
  Guard(guard, &record, true);

  // Exit code 0, against 1 in the hand-over tests: the second start met no other instance and ran
  // as if it were the first.
  QCOMPARE(RunSecondStart(secondName, {"a", "b"}), 0);
  QCOMPARE(record.calls, 0);
}

void TestJustOne::unreadableFileGivesEmptyList() {
  // Something that is not a file sits at the hand-over file's name.
  QVERIFY(QDir().mkdir(TJustOne::ParameterFilePath()));
  QWidget window;
  window.show();
  window.showMinimized();
  THandOver record;
  TJustOne guard(&window);
  Guard(guard, &record, true);

  // The code is kept and the folder removed before any check, because a failing QCOMPARE returns
  // at once and would leave the folder in the way of later tests.
  int code = RunSecondStart(mutexName_, {"a", "b"});
  QDir().rmdir(TJustOne::ParameterFilePath());
  QCOMPARE(code, 1);
  QCOMPARE(record.calls, 1);
  // Not even the program's path is there, yet the handler is still called and the window still
  // restored.
  QCOMPARE(record.params, QStringList{});
  QVERIFY(!window.isMinimized());
}

void TestJustOne::unansweredSecondStartStillEnds() {
  // Another instance holds the name but does not answer (yet).
  TUserLock held;
  // Takes the lock file the guard would take, but opens no socket, so a second start finds the
  // name in use and nobody to talk to.
  QCOMPARE(
      held.Acquire(
          QFile::encodeName(TJustOne::PrivateFolder() + "/" + mutexName_ + ".lock").toStdString()),
      TUserLock::TResult::Held);

  // It still ends with 1, and without leaving its hand-over file behind.
  QCOMPARE(RunSecondStart(mutexName_, {"a", "b"}), 1);
  QVERIFY(!QFileInfo::exists(TJustOne::ParameterFilePath()));
}

void TestJustOne::staleSocketIsReplaced() {
  // A first instance that crashed left its socket behind.
  QFile stale(TJustOne::PrivateFolder() + "/" + mutexName_ + ".sock");
  // A plain file will do as the leftover, since a local socket cannot be bound to a path that
  // already exists.
  QVERIFY(stale.open(QIODevice::WriteOnly));
  stale.close();
  QWidget window;
  THandOver record;
  TJustOne guard(&window);
  Guard(guard, &record, true);
  QVERIFY(guard.IsListening());

  QCOMPARE(RunSecondStart(mutexName_, {"a", "b"}), 1);
  QCOMPARE(record.calls, 1);
}

// The socket that later starts wake the window through lies in a folder of the user's
// own that nobody else may enter.
void TestJustOne::socketIsReachableByTheUserAlone() {
  QWidget window;
  THandOver record;
  TJustOne guard(&window);
  Guard(guard, &record, true);
  QVERIFY(guard.IsListening());
  const QFileInfo socket(TJustOne::PrivateFolder() + "/" + mutexName_ + ".sock");
  QVERIFY(socket.exists());
  QVERIFY(IsPrivateFolder(QFile::encodeName(socket.absolutePath()).toStdString()));
}

void TestJustOne::handlerMayDestroyTheGuard() {
  auto* window = new QWidget;
  // QPointer turns null when its object is destroyed, which lets the end of the test check objects
  // it no longer owns.
  QPointer<QWidget> windowAlive(window);
  auto* guard = new TJustOne(window);
  QPointer<TJustOne> guardAlive(guard);
  THandOver record;
  guard->SetMutexName(mutexName_);
  // Set by hand instead of through Guard(), as this handler deletes the window. The guard is still
  // on the call stack then, so it may not touch its own members after the handler returns.
  guard->SetOnStartInstance([&record, window](TJustOne*, const QStringList& params, bool&) {
    ++record.calls;
    record.params = params;
    delete window;  // the window goes for good, and its guard with it
  });
  guard->CheckInstance();
  QVERIFY(guard->IsListening());

  // The second start must still be answered, although the guard that took its call is gone.
  QCOMPARE(RunSecondStart(mutexName_, {"a"}), 1);
  QCOMPARE(record.calls, 1);
  // The program's path and "a".
  QCOMPARE(record.params.size(), 2);
  QVERIFY(windowAlive.isNull());
  QVERIFY(guardAlive.isNull());
}

QTEST_MAIN(TestJustOne)
#include "tst_just_one.moc"
