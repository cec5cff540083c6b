/*
 * Opens hunspell dictionaries by language and keeps one shared instance of each for the process.
 * SharedHunspellForms loads under a mutex and then publishes the pointer in an atomic, which
 * LoadedHunspellForms reads without locking. Calls into a loaded dictionary are serialised by that
 * object's own mutex.
 */
#include "platform/spell/hunspell_forms.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#ifdef VEXA_HAVE_HUNSPELL
#include <hunspell.hxx>
#endif

namespace {

bool IsReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

#ifdef VEXA_HAVE_HUNSPELL
// hunspell keeps scratch state per object: every call is serialised, so that a lookup
// thread and the keystroke path may share one dictionary.
class THunspellForms : public TWordForms {
 public:
  THunspellForms(const std::string& aff, const std::string& dic)
      : FSpell(aff.c_str(), dic.c_str()) {}
  bool Knows(const std::string& word) override {
    // The limit counts UTF-8 bytes, not letters: 128 two-byte letters make 256 and are refused,
    // before the lock is taken.
    if (!Usable(word)) return false;
    const std::lock_guard lock(FMutex);
    return FSpell.spell(word);
  }
  std::vector<std::string> Stems(const std::string& word) override {
    if (!Usable(word)) return {};
    const std::lock_guard lock(FMutex);
    return FSpell.stem(word);
  }
  std::vector<std::string> Suggestions(const std::string& word) override {
    if (!Usable(word)) return {};
    const std::lock_guard lock(FMutex);
    return FSpell.suggest(word);
  }

 private:
  // hunspell refuses words past its own limit; an empty word has no forms.
  static bool Usable(const std::string& word) { return !word.empty() && word.size() < 256; }
  std::mutex FMutex;
  Hunspell FSpell;
};
#endif

}  // namespace

std::string HunspellFolder() {
  const char* folder = std::getenv("VEXA_HUNSPELL_DIR");
  // A variable set to an empty string counts as unset.
  return folder && *folder ? folder : "/usr/share/hunspell";
}

const char* HunspellDictionaryName(TFormsLanguage language) {
  return language == TFormsLanguage::Romanian ? "ro_RO" : "en_US";
}

bool HunspellAvailable(TFormsLanguage language, const std::string& folder) {
  const std::string base = folder + "/" + HunspellDictionaryName(language);
  return IsReadableFile(base + ".aff") && IsReadableFile(base + ".dic");
}

std::unique_ptr<TWordForms> OpenHunspellForms(TFormsLanguage language, const std::string& folder) {
  // Checking first makes a missing or empty file give null instead of a dictionary object without
  // words.
  if (!HunspellAvailable(language, folder)) return nullptr;
  const std::string base = folder + "/" + HunspellDictionaryName(language);
#ifdef VEXA_HAVE_HUNSPELL
  return std::make_unique<THunspellForms>(base + ".aff", base + ".dic");
#else
  return nullptr;
#endif
}

namespace {

// Guards gLoaded and gLooked; gReady is atomic because it is read without this mutex.
std::mutex gLoadMutex;
std::unique_ptr<TWordForms> gLoaded[2];
bool gLooked[2] = {false, false};
std::atomic<TWordForms*> gReady[2] = {nullptr, nullptr};

int Slot(TFormsLanguage language) { return language == TFormsLanguage::Romanian ? 0 : 1; }

}  // namespace

TWordForms* SharedHunspellForms(TFormsLanguage language) {
  const int i = Slot(language);
  // Held during the load, so concurrent first callers wait for one load instead of starting their
  // own, even when they ask for the other language.
  const std::lock_guard lock(gLoadMutex);
  if (!gLooked[i]) {
    // Set whatever the outcome: a failed attempt is not repeated, and files installed later are
    // noticed only by a new process.
    gLooked[i] = true;
    gLoaded[i] = OpenHunspellForms(language);
    // Published after construction has finished, so a reader gets null or a complete dictionary.
    gReady[i].store(gLoaded[i].get());
  }
  return gLoaded[i].get();
}

TWordForms* LoadedHunspellForms(TFormsLanguage language) { return gReady[Slot(language)].load(); }
