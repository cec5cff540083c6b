// Shared set-up of the window tests: a folder with small dictionary tables, the window
// over it, and access to its controls by object name.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/frm_dic_main.h"
#include "app/frm_word_popup.h"
#include "dict_fixture.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"

// "1 decembrie" sorts before "a", so an empty box ("a") and the first record differ.
inline TEntries RoEnEntries() {
  TEntries entries = {{"1 decembrie", "national day"},
                      {"abac", "abacus"},
                      {"abandon", "abandonment"},
                      {"ac", "needle"},
                      {"acasă", "home"},
                      {"băiat", "boy"},
                      {"casă", "house"},
                      {"ceas", "clock"},
                      {"şcoală", "school"},
                      {"ţară", "country"},
                      {"zi", "day"}};
  for (int i = 0; i < 150; ++i)
    entries.append(
        {QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("word %1").arg(i)});
  return entries;
}

inline TEntries EnRoEntries() {
  return {{"24/7", "non-stop"}, {"apple", "măr"},    {"boy", "băiat"},  {"clock", "ceas"},
          {"country", "ţară"},  {"day", "zi"},       {"home", "acasă"}, {"house", "casă"},
          {"needle", "ac"},     {"school", "şcoală"}};
}

// RO->EN entries with whole articles: several lines, a blank line between two blocks,
// letters Windows-1250 lacks (ê, œ) and IPA; one blank article; many rows to scroll.
inline TArticleEntries ArticleRoEnEntries() {
  TArticleEntries entries = {
      {"acquet", "acquisition",
       QStringLiteral("acqu\u00eat /a.k\u025b/ n.m.\n1. bien acquis pendant le mariage\n"
                      "2. \u0153uvre commune")},
      {"casă", "house; home",
       QStringLiteral("Casă\n1. house /ha\u028as/\n2. home\n\ncasă\nhousehold")},
      {"ceas", "clock", QString()},
      {"zi", "day", QStringLiteral("day")},  // in the record alone
  };
  for (int i = 0; i < 150; ++i) {
    const QString word = QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0'));
    entries.append({word, QStringLiteral("word %1").arg(i),
                    QStringLiteral("article of %1\nits second line").arg(word)});
  }
  return entries;
}

// re.dat, .dx and .MB with the article column; the headword column wider than before.
inline bool WriteArticleRoEn(const QString& folder) {
  return WriteArticleTable(folder, "re", "ROMANA", 64, "ENGLEZA", 75, ArticleRoEnEntries()) ==
         tblOk;
}

// A file of the user's own in $XDG_DATA_HOME/vexa-dictionary (history.tsv, favourites.tsv).
inline QString UserDataFile(const char* name) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/vexa-dictionary/") + QLatin1String(name);
}

inline QString SettingsFile() {
  return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Zarvo/Vexa Dictionary.conf");
}

inline void SetUpApplicationTitle() {
  QApplication::setApplicationName(QStringLiteral("Vexa Dictionary"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
}

inline void WriteSettings(const QByteArray& text) {
  QDir().mkpath(QFileInfo(SettingsFile()).path());
  QFile file(SettingsFile());
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(text);
}

inline QString ReadSettings() {
  QFile file(SettingsFile());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The window over a folder and its controls.
struct WindowUnderTest {
  explicit WindowUnderTest(const QString& folder)
      : form(std::make_unique<TfrmDicMain>(QStringList{folder})) {}

  bool Show() {
    form->show();
    return QTest::qWaitForWindowExposed(form.get());
  }
  // Shown and the active window, so that its shortcuts work.
  bool ShowActive() {
    if (!Show()) return false;
    form->activateWindow();
    return QTest::qWaitForWindowActive(form.get());
  }
  template <typename T>
  T* Control(const char* name) const {
    return form->findChild<T*>(QLatin1String(name));
  }
  QLineEdit* Box() const { return Control<QLineEdit>("edCuvant"); }
  TDBGrid* Grid() const { return Control<TDBGrid>("grdDictionar"); }
  QRadioButton* RoEn() const { return Control<QRadioButton>("rbRE"); }
  QRadioButton* EnRo() const { return Control<QRadioButton>("rbER"); }

  QString SelectedHeadword() const { return Grid()->CellText(Grid()->SelectedRow(), 0); }
  QString SelectedTranslation() const { return Grid()->CellText(Grid()->SelectedRow(), 1); }
  QString FirstTitle() const {
    // Display labels are held in the tables' code page, as the grid shows them.
    return Grid()->ColumnField(0) ? FromAnsiText(Grid()->ColumnField(0)->DisplayLabel())
                                  : QString();
  }

  // Empties the search box, then types text into it.
  void Retype(const QString& text) const {
    Box()->clear();
    Type(text);
  }
  // Types text into the search box, one character at a time, as the keyboard would.
  void Type(const QString& text) const {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, Box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // Ends the column drag the grid reports through its mouse release.
  void ReleaseMouseOverGrid() const {
    QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  }

  std::unique_ptr<TfrmDicMain> form;
};

// A temporary folder holding the tables named in which ("re", "er").
struct TableFolder {
  explicit TableFolder(bool roEn = true, bool enRo = true) {
    if (roEn) ok = ok && WriteRoEn(dir.path(), RoEnEntries()) == tblOk;
    if (enRo) ok = ok && WriteEnRo(dir.path(), EnRoEntries()) == tblOk;
  }
  QString Path() const { return dir.path(); }
  QTemporaryDir dir;
  bool ok = true;
};

// The word popup once it has been made (it is a window of its own), or null.
inline TfrmWordPopup* WordPopupWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* popup = qobject_cast<TfrmWordPopup*>(widget)) return popup;
  return nullptr;
}
