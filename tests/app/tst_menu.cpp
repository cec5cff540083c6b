// The window's menu: opened by its button, F10 and Alt alone; it switches the two triggers of
// the word popup also where there is no notification area (the offscreen platform has
// none), opens the user guide (also with F1) and the about dialog.
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTextBrowser>
#include <QtTest>

#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

QStringList ItemNames(const QMenu& menu) {
  QStringList names;
  for (const QAction* item : menu.actions())
    if (!item->isSeparator()) names.append(item->objectName());
  return names;
}

QAction* Item(const QMenu& menu, const char* name) {
  for (QAction* item : menu.actions())
    if (item->objectName() == QLatin1String(name)) return item;
  return nullptr;
}

}  // namespace

class TestMenu : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void theButtonCarriesTheMenuWithEveryItem() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    auto* button = w.Control<QToolButton>("btnMenu");
    auto* menu = w.Control<QMenu>("mnuMain");
    QVERIFY(button && menu);
    QCOMPARE(button->menu(), menu);
    QVERIFY(button->isVisible());
    // "": the interface language's submenu.
    QCOMPARE(ItemNames(*menu),
             (QStringList{"pmiScanSelection", "pmiScanCopy", "miSearchArticles", "miHistory", "miFavourites", "", "miZoom",
                          "miDictionaries", "miHelp", "miAbout", "miClose"}));
    // The button stands right of the tool buttons; the status line right of it.
    const QRect group = w.Control<QGroupBox>("gbButtons")->geometry();
    QVERIFY(button->geometry().left() > group.right());
    QVERIFY(w.Control<QLabel>("lblForms")->geometry().left() > button->geometry().right());
  }

  void keysOpenTheMenu_data() {
    QTest::addColumn<bool>("f10");
    QTest::newRow("F10") << true;
    QTest::newRow("Alt alone") << false;
  }
  void keysOpenTheMenu() {
    QFETCH(bool, f10);
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    auto* menu = w.Control<QMenu>("mnuMain");
    w.Box()->setFocus();
    if (f10) {
      QTest::keyClick(w.Box(), Qt::Key_F10);
    } else {
      QTest::keyPress(w.Box(), Qt::Key_Alt);
      QTest::keyRelease(w.Box(), Qt::Key_Alt);
    }
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(menu->activeAction());  // the keyboard moves in it from the first item
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(w.form->isVisible() && !w.form->isMinimized());
  }

  void altWithALetterDoesNotOpenTheMenu() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    w.Box()->setFocus();
    QTest::keyClick(w.Box(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(w.EnRo()->isChecked());
    QVERIFY(!w.Control<QMenu>("mnuMain")->isVisible());
  }

  // Without a notification area the triggers are switched here, and they are the tray
  // menu's own items: one state, kept as before.
  void theTriggersAreSwitchedFromTheMenu() {
    TableFolder tables;
    {
      WindowUnderTest w(tables.Path());
      QVERIFY(w.Show());
      QAction* copy = Item(*w.Control<QMenu>("mnuMain"), "pmiScanCopy");
      QVERIFY(copy && copy->isCheckable() && !copy->isChecked());
      copy->trigger();
      QVERIFY(copy->isChecked());
      QVERIFY(ReadSettings().contains(QLatin1String("ScanCopy=1")));
      QVERIFY(w.Control<QMenu>("pmnuTray")->actions().contains(copy));
    }
    WindowUnderTest again(tables.Path());
    QVERIFY(Item(*again.Control<QMenu>("mnuMain"), "pmiScanCopy")->isChecked());
  }

  void f1OpensTheUserGuide() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    w.Box()->setFocus();
    QTest::keyClick(w.Box(), Qt::Key_F1);
    QDialog* help = nullptr;
    QTRY_VERIFY((help = w.form->findChild<QDialog*>("dlgHelp")) != nullptr);
    QVERIFY(help->isVisible());
    auto* text = help->findChild<QTextBrowser*>("txtHelp");
    QVERIFY(text->toPlainText().contains(QStringLiteral("Looking up")));
    help->close();
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestMenu)
#include "tst_menu.moc"
