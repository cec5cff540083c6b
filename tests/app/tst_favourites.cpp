// Favourites: Ctrl+D and the star on the article pane add the shown entry or remove it;
// the star follows the shown entry; read back from favourites.tsv in
// $XDG_DATA_HOME/vexa-dictionary and kept for the next run.
#include <QFile>
#include <QToolButton>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestFavourites : public QObject {
  Q_OBJECT

  static QString FavouritesFile() { return UserDataFile("favourites.tsv"); }
  static QString Stored() {
    QFile file(FavouritesFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static QToolButton* Star(const WindowUnderTest& w) { return w.Control<QToolButton>("btnFavourite"); }
  static void CtrlD(const WindowUnderTest& w) {
    QTest::keyClick(w.form.get(), Qt::Key_D, Qt::ControlModifier);
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() {
    QFile::remove(SettingsFile());
    QFile::remove(FavouritesFile());
  }

  void theKeyAndTheStarAddAndRemoveTheShownEntry() {
    TableFolder tables;
    {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.ShowActive());
      QVERIFY(Star(w));
      w.Retype(QStringLiteral("cas"));
      QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
      QVERIFY(Star(w)->isVisible());
      QVERIFY(!Star(w)->isChecked());
      CtrlD(w);
      QVERIFY(Star(w)->isChecked());
      QCOMPARE(Stored(), QStringLiteral("RO-EN\tcasă\n"));
      w.Retype(QStringLiteral("zi"));
      QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
      QVERIFY(!Star(w)->isChecked());  // the star follows the shown entry
      Star(w)->click();
      QCOMPARE(Stored(), QStringLiteral("RO-EN\tcasă\nRO-EN\tzi\n"));
      CtrlD(w);  // removed again
      QCOMPARE(Stored(), QStringLiteral("RO-EN\tcasă\n"));
      QVERIFY(!Star(w)->isChecked());
    }
    WindowUnderTest next(tables.Path());  // the next run knows them
    QVERIFY(next.ShowActive());
    next.Retype(QStringLiteral("cas"));
    QTRY_VERIFY(Star(next)->isChecked());
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestFavourites)
#include "tst_favourites.moc"
