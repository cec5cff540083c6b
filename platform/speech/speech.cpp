/*
 * Speaks text through espeak-ng when built with VEXA_HAVE_ESPEAK; otherwise a silent speaker
 * refuses every request. Callers reach the speaker through one static pointer, which scoped
 * replacements swap and restore, so they must nest.
 */
#include "platform/speech/speech.h"

#ifdef VEXA_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>
#endif

namespace {

#ifdef VEXA_HAVE_ESPEAK
// espeak-ng's library, set up at the first use; its playback runs on a thread of its own.
class TEspeakSpeech final : public ISpeech {
 public:
  bool Available() override { return Ready(); }
  bool Speak(const std::string& utf8, TSpeechLanguage language) override {
    if (!Ready() || utf8.empty()) return false;
    // Synthesis requests queue up, so without this the new word would wait for the old one to
    // finish.
    espeak_Cancel();
    const char* voice = language == TSpeechLanguage::Romanian ? "ro" : "en";
    if (espeak_SetVoiceByName(voice) != EE_OK) return false;
    // The size passed counts the terminating zero byte.
    return espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                        nullptr, nullptr) == EE_OK;
  }

 private:
  bool Ready() {
    if (!looked_) {
      // Set before the attempt, so a failed start is not retried; success returns the sample rate,
      // which is positive.
      looked_ = true;
      ready_ = espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) > 0;
    }
    return ready_;
  }
  bool looked_ = false;
  bool ready_ = false;
};
using TDesktopSpeech = TEspeakSpeech;
#else
class TSilentSpeech final : public ISpeech {
 public:
  bool Available() override { return false; }
  bool Speak(const std::string&, TSpeechLanguage) override { return false; }
};
using TDesktopSpeech = TSilentSpeech;
#endif

ISpeech*& Current() {
  static TDesktopSpeech desktop;
  static ISpeech* current = &desktop;
  return current;
}

}  // namespace

ISpeech& CurrentSpeech() { return *Current(); }

TScopedSpeech::TScopedSpeech(ISpeech& speech) : previous_(Current()) { Current() = &speech; }

TScopedSpeech::~TScopedSpeech() { Current() = previous_; }
