// Speaking a headword aloud in its language, behind an interface that tests can replace.
// The desktop's speaker is espeak-ng's library where the program was built with it; without
// it (or when it finds no sound output) nothing can be spoken and the speak buttons stay
// hidden.
#pragma once

#include <string>

enum class TSpeechLanguage { Romanian, English };

class ISpeech {
 public:
  virtual ~ISpeech() = default;
  // Whether Speak can be heard at all.
  virtual bool Available() = 0;
  // Starts speaking utf8 with a voice of language and returns at once; a new call stops
  // the one before. False when nothing could be started.
  virtual bool Speak(const std::string& utf8, TSpeechLanguage language) = 0;
};

// The speaker in use: the desktop's unless a TScopedSpeech replaced it.
ISpeech& CurrentSpeech();

// Puts speech in place of the current one for the lifetime of this object.
class TScopedSpeech {
 public:
  explicit TScopedSpeech(ISpeech& speech);
  ~TScopedSpeech();
  TScopedSpeech(const TScopedSpeech&) = delete;
  TScopedSpeech& operator=(const TScopedSpeech&) = delete;

 private:
  ISpeech* previous_;
};
