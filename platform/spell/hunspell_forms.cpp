#include "platform/spell/hunspell_forms.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#ifdef VEXA_HAVE_HUNSPELL
#include <dlfcn.h>
#include <hunspell.h>
#endif

namespace {

bool IsReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

#ifdef VEXA_HAVE_HUNSPELL
// libhunspell's C functions, opened at the first dictionary loaded: a program that loads
// none starts without the library (and the C++ runtime it brings). Only plain C types
// cross into the library.
struct THunspellLibrary {
  decltype(&Hunspell_create) Create = nullptr;
  decltype(&Hunspell_destroy) Destroy = nullptr;
  decltype(&Hunspell_spell) Spell = nullptr;
  decltype(&Hunspell_stem) Stem = nullptr;
  decltype(&Hunspell_suggest) Suggest = nullptr;
  decltype(&Hunspell_free_list) FreeList = nullptr;
};

template <typename TFunction>
bool FindFunction(void* library, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(::dlsym(library, name));
  return function != nullptr;
}

// The library's functions, or null when it cannot be opened; opened once, kept open.
const THunspellLibrary* HunspellLibrary() {
  static const THunspellLibrary* const library = []() -> const THunspellLibrary* {
    void* handle = ::dlopen(VEXA_HUNSPELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static THunspellLibrary found;
    const bool complete = FindFunction(handle, "Hunspell_create", found.Create) &&
                          FindFunction(handle, "Hunspell_destroy", found.Destroy) &&
                          FindFunction(handle, "Hunspell_spell", found.Spell) &&
                          FindFunction(handle, "Hunspell_stem", found.Stem) &&
                          FindFunction(handle, "Hunspell_suggest", found.Suggest) &&
                          FindFunction(handle, "Hunspell_free_list", found.FreeList);
    return complete ? &found : nullptr;
  }();
  return library;
}

// hunspell keeps scratch state per object: every call is serialised, so that a lookup
// thread and the keystroke path may share one dictionary.
class THunspellForms : public TWordForms {
 public:
  THunspellForms(const THunspellLibrary& library, const std::string& aff, const std::string& dic)
      : FLibrary(library), FSpell(library.Create(aff.c_str(), dic.c_str())) {}
  ~THunspellForms() override {
    if (FSpell) FLibrary.Destroy(FSpell);
  }
  THunspellForms(const THunspellForms&) = delete;
  THunspellForms& operator=(const THunspellForms&) = delete;
  bool Knows(const std::string& word) override {
    if (!Usable(word)) return false;
    const std::lock_guard lock(FMutex);
    return FLibrary.Spell(FSpell, word.c_str()) != 0;
  }
  std::vector<std::string> Stems(const std::string& word) override {
    if (!Usable(word)) return {};
    const std::lock_guard lock(FMutex);
    return TakeList(FLibrary.Stem, word);
  }
  std::vector<std::string> Suggestions(const std::string& word) override {
    if (!Usable(word)) return {};
    const std::lock_guard lock(FMutex);
    return TakeList(FLibrary.Suggest, word);
  }

 private:
  // hunspell refuses words past its own limit; an empty word has no forms, and a word
  // with a NUL byte in it is none hunspell can be given.
  bool Usable(const std::string& word) const {
    return FSpell && !word.empty() && word.size() < 256 && word.find('\0') == std::string::npos;
  }
  // The list a hunspell function returns for word, copied out and handed back to it.
  std::vector<std::string> TakeList(decltype(&Hunspell_stem) function, const std::string& word) {
    char** list = nullptr;
    const int count = function(FSpell, &list, word.c_str());
    std::vector<std::string> result;
    for (int i = 0; list && i < count; ++i)
      if (list[i]) result.emplace_back(list[i]);
    if (list) FLibrary.FreeList(FSpell, &list, count);
    return result;
  }
  const THunspellLibrary& FLibrary;
  std::mutex FMutex;
  Hunhandle* FSpell;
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
  if (!HunspellAvailable(language, folder)) return nullptr;
  const std::string base = folder + "/" + HunspellDictionaryName(language);
#ifdef VEXA_HAVE_HUNSPELL
  const THunspellLibrary* library = HunspellLibrary();
  if (!library) return nullptr;
  return std::make_unique<THunspellForms>(*library, base + ".aff", base + ".dic");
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
