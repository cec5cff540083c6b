// The Romanian interface: the translation built with the program, chosen by the desktop's
// locale (LANG=ro_RO.UTF-8) or in the menu (kept for the next start), shows in the window,
// its menus, the popup, the about dialog and `vexa-dictionary --help`.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

#include "app/dlg_dic_about.h"
#include "app/interface_language.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

QByteArray HelpUnder(const QByteArray& lang) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("LC_ALL");
  env.remove("LC_MESSAGES");
  env.remove("LANGUAGE");
  env.insert("LANG", QString::fromLatin1(lang));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VEXA_BIN_DIR "/vexa-dictionary"), {QStringLiteral("--help")});
  if (!process.waitForFinished(15000)) return {};
  return process.readAllStandardOutput();
}

}  // namespace

class TestRomanianInterface : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    SetUpApplicationTitle();
    if (!InstallInterfaceLanguage(*qApp, TInterfaceLanguage::Romanian))
      QSKIP("the Romanian translation was not built (needs Qt's linguist tools)");
  }

  void theWindowSpeaksRomanian() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QCOMPARE(w.Control<QLabel>("lblSearch")->text(), QStringLiteral("&Caută"));
    QCOMPARE(w.Control<QToolButton>("btnOnTop")->toolTip(), QStringLiteral("Mereu deasupra"));
    QCOMPARE(w.FirstTitle(), QStringLiteral("Română"));
    QCOMPARE(w.Control<QMenu>("pmnuTray")->actions().front()->text(),
             QStringLiteral("Restaurează"));
    w.Box()->setFocus();
    w.Type(QStringLiteral("xq"));
    QCOMPARE(w.Control<QLabel>("lblForms")->text(),
             QStringLiteral("Niciun cuvânt-titlu nu începe cu \u201exq\u201d"));
    TdlgDicAbout about(w.form.get());
    QCOMPARE(about.windowTitle(), QStringLiteral("Despre"));
  }

  void theLanguageChosenInTheMenuIsKept() {
    TableFolder tables;
    QFile::remove(SettingsFile());
    QCOMPARE(StoredInterfaceLanguage(), TInterfaceLanguage::Desktop);
    StoreInterfaceLanguage(TInterfaceLanguage::English);
    QCOMPARE(StoredInterfaceLanguage(), TInterfaceLanguage::English);
    QVERIFY(ReadSettings().contains(QLatin1String("Language=1")));
    WindowUnderTest w(tables.Path());
    auto* languages = w.Control<QMenu>("mnuLanguage");
    QVERIFY(languages);
    QStringList checked;
    for (QAction* item : languages->actions())
      if (item->isChecked()) checked.append(item->objectName());
    QCOMPARE(checked, QStringList{"miLanguage1"});
    QFile::remove(SettingsFile());
  }

  void helpFollowsTheDesktopLocale() {
    QFile::remove(SettingsFile());
    const QByteArray romanian = HelpUnder("ro_RO.UTF-8");
    QVERIFY2(romanian.startsWith("utilizare: vexa-dictionary"), romanian.constData());
    QVERIFY(QString::fromUtf8(romanian).contains(QStringLiteral("dicționarului")));
    QVERIFY(HelpUnder("en_GB.UTF-8").startsWith("usage: vexa-dictionary"));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestRomanianInterface)
#include "tst_romanian_interface.moc"
