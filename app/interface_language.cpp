/*
 * Stores the choice of interface language as a number in the settings, turns it into a language
 * code and loads the matching translators. Translators affect the texts fetched after they are
 * installed, so InstallInterfaceLanguage belongs before the windows are built.
 */
#include "app/interface_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/settings/form_settings.h"

#ifndef VEXA_DATA_DIR_FROM_BIN
#define VEXA_DATA_DIR_FROM_BIN "../share/vexa-dictionary"
#endif

namespace {

const QString kGroup = QStringLiteral("DicMain");
const QString kLanguage = QStringLiteral("Language");

}  // namespace

TInterfaceLanguage StoredInterfaceLanguage() {
  // The numbers are the enum's values as written by StoreInterfaceLanguage, so renumbering the
  // enum would change the meaning of saved settings. An absent or unknown value gives Desktop.
  const int32_t stored = ReadGroupInteger(kGroup, kLanguage, 0);
  return stored == 1   ? TInterfaceLanguage::English
         : stored == 2 ? TInterfaceLanguage::Romanian
                       : TInterfaceLanguage::Desktop;
}

void StoreInterfaceLanguage(TInterfaceLanguage language) {
  WriteGroupInteger(kGroup, kLanguage, static_cast<int32_t>(language));
}

QString InterfaceLanguageCode(TInterfaceLanguage language) {
  switch (language) {
    case TInterfaceLanguage::English:
      return QStringLiteral("en");
    case TInterfaceLanguage::Romanian:
      return QStringLiteral("ro");
    case TInterfaceLanguage::Desktop:
      break;
  }
  return QLocale::system().language() == QLocale::Romanian ? QStringLiteral("ro")
                                                           : QStringLiteral("en");
}

QStringList TranslationFolders() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  // The second folder is relative to the program's: from /usr/bin the default leads to
  // /usr/share/vexa-dictionary/translations once cleanPath has resolved the "..".
  return {
      programFolder + QStringLiteral("/translations"),
      QDir::cleanPath(programFolder + QStringLiteral("/" VEXA_DATA_DIR_FROM_BIN "/translations"))};
}

bool InstallInterfaceLanguage(QCoreApplication& application, TInterfaceLanguage language) {
  const QString code = InterfaceLanguageCode(language);
  if (code == QLatin1String("en")) return true;
  // Owned by the application object, which removes them when it goes.
  auto* qt = new QTranslator(&application);
  if (qt->load(QStringLiteral("qtbase_") + code,
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  // Qt searches the translator installed last first, so the program's own texts win over Qt's. A
  // failed load of Qt's texts does not affect the result.
  auto* own = new QTranslator(&application);
  for (const QString& folder : TranslationFolders()) {
    if (!own->load(QStringLiteral("vexa-dictionary_") + code, folder)) continue;
    QCoreApplication::installTranslator(own);
    return true;
  }
  return false;
}
