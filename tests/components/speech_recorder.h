// A speaker that records what it is asked to say, in place of the desktop's while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/speech/speech.h"

class TSpeechRecorder : public ISpeech {
 public:
  TSpeechRecorder() : scope_(*this) {}
  bool available = true;
  std::vector<std::pair<std::string, TSpeechLanguage>> said;
  bool Available() override { return available; }
  bool Speak(const std::string& utf8, TSpeechLanguage language) override {
    if (!available) return false;
    said.emplace_back(utf8, language);
    return true;
  }

 private:
  TScopedSpeech scope_;
};
