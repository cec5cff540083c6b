// The private folder and the hand-over file of the single-instance guard.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/desktop/handover_file.h"
#include "platform/desktop/private_folder.h"
#include "platform/desktop/tray_icon.h"

namespace {

// POSIX calls take the path as bytes in the file system's encoding, so it goes through
// QFile::encodeName and not through UTF-8 or Latin-1 by hand.
std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file that cannot be opened gives a marker text, so a comparison tells it apart from a file
// that is there but empty.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestDesktopPlatform : public QObject {
  Q_OBJECT

 private slots:
  void privateFolderIsMadeAndChecked_data();
  void privateFolderIsMadeAndChecked();
  void linesAreWrittenWithCrLf();
  void linesAreReadBack_data();
  void linesAreReadBack();
  void writeReplacesAPlantedLink();
  void readDoesNotFollowALink();
  void readPassesOverWhatIsNotAFile();
  void missingFileReadsEmpty();
  void trayIconOutlivesAClickThatRemovesIt();
};

// The setup text picks what the test prepares before the call. A row starting with "mode" carries
// its permission bits in octal from the sixth character on, and an empty text prepares nothing.
void TestDesktopPlatform::privateFolderIsMadeAndChecked_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("made fresh") << "" << true;
  QTest::newRow("already there, 0700") << "mode 0700" << true;
  QTest::newRow("open to others") << "mode 0755" << false;
  QTest::newRow("open to the group") << "mode 0770" << false;
  QTest::newRow("a link to a private folder") << "link" << false;
  QTest::newRow("a file") << "file" << false;
  QTest::newRow("base writable by others") << "open base" << false;
  // Giving a folder to another user takes root rights, so the row exists only when the test runs
  // as root.
  if (getuid() == 0) QTest::newRow("owned by someone else") << "foreign owner" << false;
}

void TestDesktopPlatform::privateFolderIsMadeAndChecked() {
  QFETCH(QString, setup);
  QFETCH(bool, accepted);
  QTemporaryDir base;
  QVERIFY(base.isValid());
  const QString folder = base.path() + "/vexa-dictionary";
  const std::string native = Native(folder);
  if (setup.startsWith("mode") || setup == "foreign owner") {
    QVERIFY(QDir().mkdir(folder));
    // mkdir is subject to the umask, so the bits are set explicitly afterwards. For "mode 0755",
    // mid(5) gives "0755", read in base 8.
    chmod(native.c_str(), setup.startsWith("mode") ? setup.mid(5).toUInt(nullptr, 8) : 0700);
  }
  if (setup == "foreign owner") QCOMPARE(chown(native.c_str(), 65534, 65534), 0);
  if (setup == "link") {
    QVERIFY(QDir().mkdir(base.path() + "/elsewhere"));
    // The target of the link would pass every check by itself, so a refusal can only come from the
    // link.
    chmod(Native(base.path() + "/elsewhere").c_str(), 0700);
    QVERIFY(QFile::link(base.path() + "/elsewhere", folder));
  }
  if (setup == "file") QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
  if (setup == "open base") chmod(Native(base.path()).c_str(), 0777);

  std::string got = PrivateFolderUnder(Native(base.path()));
  // A refused folder comes back as an empty string, an accepted one as its full path.
  QCOMPARE(QString::fromStdString(got), accepted ? folder : QString());
  if (accepted) {
    struct stat st {};
    // lstat looks at the entry itself and would show a link as a link. The mode must be exactly
    // 0700 both for a folder made by the call and for one that was there before.
    QCOMPARE(lstat(native.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
  }
}

void TestDesktopPlatform::linesAreWrittenWithCrLf() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Just1.pr~";
  QVERIFY(WriteHandOverFile(path, {"/usr/bin/vexa", "alpha", "", "two words"}));
  // An empty entry becomes a bare CR LF, which keeps its place in the list when the file is read
  // back.
  QCOMPARE(Contents(path), QByteArray("/usr/bin/vexa\r\nalpha\r\n\r\ntwo words\r\n"));
  QCOMPARE(ReadHandOverFile(path), QStringList({"/usr/bin/vexa", "alpha", "", "two words"}));
  QVERIFY(WriteHandOverFile(path, {"again"}));  // an earlier file is replaced
  QCOMPARE(Contents(path), QByteArray("again\r\n"));
  // Hidden files are listed too, so a temporary file left behind by the writing would fail this
  // check.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Just1.pr~"});
}

void TestDesktopPlatform::linesAreReadBack_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("empty") << QByteArray() << QStringList{};
  QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList({"a", "b"});
  QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QStringList({"a", "b", "c"});
  // Only CR followed by LF counts as one end. Here LF ends "a", and the CR after it ends an empty
  // line before "b".
  QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList({"a", "", "b"});
  QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx\r\n") << QStringList({"", "", "x"});
  // A final line end closes the last entry without adding an empty one, and a last line without an
  // end still counts.
  QTest::newRow("no final end") << QByteArray("only") << QStringList{"only"};
}

void TestDesktopPlatform::linesAreReadBack() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, entries);
  QCOMPARE(DecodeHandOverLines(bytes), entries);
}

void TestDesktopPlatform::writeReplacesAPlantedLink() {
  QTemporaryDir dir;
  const QString victim = dir.path() + "/victim";
  QFile file(victim);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("keep");
  file.close();
  const QString path = dir.path() + "/Just1.pr~";
  QVERIFY(QFile::link(victim, path));

  // Writing through the link would change the victim. The link itself has to give way to a regular
  // file, which the next three checks establish from both sides.
  QVERIFY(WriteHandOverFile(path, {"p"}));
  QCOMPARE(Contents(victim), QByteArray("keep"));
  QVERIFY(!QFileInfo(path).isSymLink());
  QCOMPARE(Contents(path), QByteArray("p\r\n"));
}

void TestDesktopPlatform::readDoesNotFollowALink() {
  QTemporaryDir dir;
  const QString target = dir.path() + "/target";
  QFile file(target);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("secret\r\n");
  file.close();
  QVERIFY(QFile::link(target, dir.path() + "/Just1.pr~"));
  // The target is readable and holds a well-formed line, so an empty list shows that the link was
  // refused and not that the content was bad.
  QCOMPARE(ReadHandOverFile(dir.path() + "/Just1.pr~"), QStringList{});
}

void TestDesktopPlatform::readPassesOverWhatIsNotAFile() {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Just1.pr~";
  QCOMPARE(mkfifo(Native(path).c_str(), 0600), 0);  // a reader opening it would wait for a writer
  QCOMPARE(ReadHandOverFile(path), QStringList{});
  QVERIFY(QFile::remove(path));
  QVERIFY(QDir().mkdir(path));
  QCOMPARE(ReadHandOverFile(path), QStringList{});
}

void TestDesktopPlatform::missingFileReadsEmpty() {
  QTemporaryDir dir;
  QCOMPARE(ReadHandOverFile(dir.path() + "/Just1.pr~"), QStringList{});
  // Writing does not create a missing folder; it answers false.
  QVERIFY(!WriteHandOverFile(dir.path() + "/no-such-folder/Just1.pr~", {"x"}));
}

void TestDesktopPlatform::trayIconOutlivesAClickThatRemovesIt() {
  std::unique_ptr<ITrayIcon> tray = MakeDesktopTrayIcon();
  QPixmap picture(16, 16);
  picture.fill(Qt::darkBlue);
  tray->Add(QIcon(picture), "tip");
  // The system icon is found as a descendant of the application object. QPointer turns null when
  // that object is destroyed, which the checks below use to follow its lifetime.
  QPointer<QSystemTrayIcon> icon = QCoreApplication::instance()->findChild<QSystemTrayIcon*>();
  QVERIFY(icon);
  QVERIFY(icon->isVisible());
  QList<TTrayClick> clicks;
  tray->OnClick = [&](TTrayClick click) {
    clicks << click;
    tray->Remove();  // as a double-click that restores the window does
  };

  // The signal is emitted directly, so OnClick, and the Remove inside it, run before this line
  // returns.
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  QCOMPARE(clicks, QList<TTrayClick>{TTrayClick::LeftDoubleClick});
  QVERIFY(icon);  // not destroyed while its own signal is being handled
  QVERIFY(!icon->isVisible());
  tray->Add(QIcon(picture), "again");
  // The pointer still refers to the first object, so the second Add has shown the same icon again
  // and not made a new one.
  QVERIFY(icon->isVisible());
  QCOMPARE(icon->toolTip(), QString("again"));
  tray.reset();
  // Destroying the tray destroys the system icon at once, without waiting for the event loop.
  QVERIFY(!icon);
}

QTEST_MAIN(TestDesktopPlatform)
#include "tst_desktop_platform.moc"
