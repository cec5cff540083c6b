// The interface language: the desktop's (its locale; LANG=ro_RO.UTF-8 gives Romanian), or
// one chosen in the menu, kept as "Language" in the main window's settings group (0 the
// desktop's, 1 English, 2 Romanian). The Romanian texts are vexa-dictionary_ro.qm in the
// translations folder beside the program or in its installed data folder; Qt's own texts
// (standard buttons) come from Qt's translations where they are installed.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

enum class TInterfaceLanguage { Desktop = 0, English = 1, Romanian = 2 };

TInterfaceLanguage StoredInterfaceLanguage();
void StoreInterfaceLanguage(TInterfaceLanguage language);

// "ro" or "en" for language (the desktop's: "ro" when its locale is Romanian).
QString InterfaceLanguageCode(TInterfaceLanguage language);

// Where vexa-dictionary_<code>.qm is looked for, in order.
QStringList TranslationFolders();

// Installs the translators of language in application (none for English); false when the
// program's own translation was not found.
bool InstallInterfaceLanguage(QCoreApplication& application, TInterfaceLanguage language);
