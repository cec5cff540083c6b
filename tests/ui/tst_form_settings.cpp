// The per-form settings store: key path, file location, value round trips, placement.
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "offscreen_main.h"
#include "platform/settings/form_settings.h"

// The tests check the settings store from both ends: some write through the form functions and
// look at the text of the ini file, others put text into the file with WriteConf and read it back
// through a form. TfrmProbe stands in for a real form, and its class name and sizes are what the
// expected keys and numbers rest on. The ini file is removed before each test, so a test starts
// with an empty store. The application names are shared by the whole run, so a test that changes
// one has to put it back.
class TfrmProbe : public QWidget {
  Q_OBJECT
 public:
  TfrmProbe() {
    // The minimum of 338 x 200 and the starting size of 665 x 412 come back as expected values in
    // the placement tests, so they change together with those.
    setMinimumSize(338, 200);
    resize(665, 412);
  }
};

class TestFormSettings : public QObject {
  Q_OBJECT
  QString ConfDir() const { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Zarvo"; }
  QString ConfFile() const { return ConfDir() + "/Vexa Dictionary.conf"; }
  // A missing file gives an empty string, so a contains() check on it fails and prints the empty
  // text.
  QString ConfText() const {
    QFile file(ConfFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  void WriteConf(const QByteArray& text) {
    // Opening a file for writing does not create its folder, and no form may have saved anything
    // yet.
    QDir().mkpath(ConfDir());
    QFile file(ConfFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("Vexa Dictionary"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  }
  void init() { QFile::remove(ConfFile()); }

  void keyIsBuiltFromTitleAndClassName() {
    TfrmProbe form;
    // The Tfrm prefix of the class name is dropped, so TfrmProbe gives Probe. The second
    // comparison shows that the middle part follows the display name of the moment.
    QCOMPARE(FormRegistryKey(form), QStringLiteral("Software\\Zarvo\\Vexa Dictionary\\Probe"));
    QApplication::setApplicationDisplayName(QStringLiteral("Other"));
    QCOMPARE(FormRegistryKey(form), QStringLiteral("Software\\Zarvo\\Other\\Probe"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  }

  void absentValuesGiveDefaults() {
    TfrmProbe form;
    QCOMPARE(ReadFormBool(form, "ER"), false);
    QCOMPARE(ReadFormInteger(form, "RoPercent", 50), 50);
    const QSize before = form.size();
    LoadFormPlacement(form);
    QCOMPARE(form.size(), before);
    QVERIFY2(!QFile::exists(ConfFile()), "reading must not create the store");
  }

  void valuesRoundTrip_data() {
    QTest::addColumn<int>("value");
    // Zero differs from the default of 50 used in the read, so this row shows that a stored 0 is
    // not taken for an absent value.
    QTest::newRow("zero") << 0;
    QTest::newRow("percent") << 73;
    QTest::newRow("negative") << -1200;
    QTest::newRow("largest") << std::numeric_limits<int32_t>::max();
    QTest::newRow("smallest") << std::numeric_limits<int32_t>::min();
  }
  void valuesRoundTrip() {
    QFETCH(int, value);
    TfrmProbe form;
    WriteFormInteger(form, "EnPercent", value);
    QCOMPARE(ReadFormInteger(form, "EnPercent", 50), value);
    WriteFormBool(form, "OnTop", value != 0);
    QCOMPARE(ReadFormBool(form, "OnTop"), value != 0);
  }

  void valuesLiveInTheFormsGroupOfTheIniFile() {
    TfrmProbe form;
    WriteFormBool(form, "ER", true);
    WriteFormInteger(form, "RoPercent", 42);
    const QString text = ConfText();
    QVERIFY2(text.contains("[Probe]"), qPrintable(text));
    QVERIFY2(text.contains("ER=1"), qPrintable(text));
    QVERIFY2(text.contains("RoPercent=42"), qPrintable(text));
  }

  void unreadableValuesCountAsAbsent_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("text") << QByteArray("yes");
    // 4294967296 is 2 to the power 32: cut to 32 bits it would read as 0, while the test expects
    // the default of 50.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296");
    QTest::newRow("empty") << QByteArray("");
  }
  void unreadableValuesCountAsAbsent() {
    QFETCH(QByteArray, stored);
    WriteConf("[Probe]\nRoPercent=" + stored + "\nER=" + stored + "\n");
    TfrmProbe form;
    QCOMPARE(ReadFormInteger(form, "RoPercent", 50), 50);
    QCOMPARE(ReadFormBool(form, "ER"), false);
  }

  void normalPlacementRoundTrips() {
    TfrmProbe form;
    form.move(40, 30);
    form.resize(500, 300);
    // The stored width and height are those of the outer frame, not of the client area, hence the
    // comparison with frameGeometry().
    const QRect outer = form.frameGeometry();
    SaveFormPlacement(form);
    const QString text = ConfText();
    for (const QString& line :
         {QString("Maximized=0"), QString("Width=%1").arg(outer.width()),
          QString("Height=%1").arg(outer.height()), QString("Left=40"), QString("Top=30")})
      QVERIFY2(text.contains(line), qPrintable(text));
    TfrmProbe next;
    LoadFormPlacement(next);
    QCOMPARE(next.frameGeometry(), outer);
  }

  void maximisedCloseKeepsTheEarlierSize() {
    // These numbers differ from the form's own 665 x 412, so finding them again after the save
    // proves that a maximised form leaves the stored normal placement alone.
    WriteConf("[Probe]\nMaximized=0\nWidth=510\nHeight=310\nLeft=5\nTop=6\n");
    TfrmProbe form;
    form.show();
    form.setWindowState(Qt::WindowMaximized);
    // The window state may change only after events are handled, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    SaveFormPlacement(form);
    const QString text = ConfText();
    for (const char* line : {"Maximized=1", "Width=510", "Height=310", "Left=5", "Top=6"})
      QVERIFY2(text.contains(line), qPrintable(text));
    TfrmProbe next;
    LoadFormPlacement(next);
    QVERIFY(next.windowState().testFlag(Qt::WindowMaximized));
  }

  void storedSizeIsHeldToTheMinimum() {
    WriteConf("[Probe]\nWidth=100\nHeight=50\n");
    TfrmProbe form;
    // The frame's share is measured before loading, so that the outer size can be checked on
    // platforms with and without window borders.
    const QSize frameExtra = form.frameGeometry().size() - form.size();
    LoadFormPlacement(form);
    QCOMPARE(form.size(), QSize(338, 200));
    QCOMPARE(form.frameGeometry().size(), QSize(338, 200) + frameExtra);
  }

  void onlyStoredPlacementValuesApply() {
    WriteConf("[Probe]\nHeight=260\n");
    TfrmProbe form;
    LoadFormPlacement(form);
    // The stored 260 is an outer height. The width has no stored value and keeps the 665 of the
    // constructor.
    QCOMPARE(form.frameGeometry().size().height(), 260);
    QCOMPARE(form.size().width(), 665);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestFormSettings)
#include "tst_form_settings.moc"
