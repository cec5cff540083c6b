// The hunspell dictionaries of the platform behind TWordForms: ro_RO (Debian hunspell-ro)
// for Romanian, en_US (Debian hunspell-en-us) for English, read from /usr/share/hunspell
// or the folder VEXA_HUNSPELL_DIR names. Loading one takes about a second and 10-20 MB.
// libhunspell itself is opened at the first dictionary loaded, not at the program's start.
#pragma once

#include <memory>
#include <string>

#include "platform/spell/word_forms.h"

// The folder the dictionaries are read from.
std::string HunspellFolder();
// The file name stem of a language's dictionary ("ro_RO", "en_US").
const char* HunspellDictionaryName(TFormsLanguage language);
// The language's dictionary from folder, or null when its files are missing, unreadable,
// libhunspell cannot be opened or the program was built without hunspell.
std::unique_ptr<TWordForms> OpenHunspellForms(TFormsLanguage language,
                                              const std::string& folder = HunspellFolder());
// Whether the language's dictionary files are in folder (no loading).
bool HunspellAvailable(TFormsLanguage language, const std::string& folder = HunspellFolder());
// The language's dictionary from HunspellFolder(), loaded at the first call from any
// thread and kept for the life of the process; null when it cannot be had. Safe to
// share between threads.
TWordForms* SharedHunspellForms(TFormsLanguage language);
// The dictionary SharedHunspellForms has loaded, or null while it has not (never waits).
TWordForms* LoadedHunspellForms(TFormsLanguage language);
