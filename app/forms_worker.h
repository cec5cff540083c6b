// TFormsWorker: the slow parts of the window's word-form step, on a thread of their own so
// that the keystroke path never waits for them: loading a language's spelling dictionary
// (about a second, once per run) and the spelling dictionary's suggestions for a text (up
// to a second; asked of a copy of the dictionary of the worker's own, so that the word-form
// step meanwhile keeps its stems at hand). A request that a newer one has replaced before
// its turn is dropped.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "platform/spell/word_forms.h"

class TFormsWorker : public QObject {
  Q_OBJECT

 public:
  // latest: the number of the newest request, raised by the window at every search.
  explicit TFormsWorker(const std::atomic<quint64>& latest);
  ~TFormsWorker() override;

  // Loads the language's shared dictionary (SharedHunspellForms); reports through Loaded.
  void Load(quint64 request, bool romanian);
  // The spelling dictionary's suggestions for text (UTF-8); reports through Suggested.
  void Suggest(quint64 request, bool romanian, const QString& text);

 signals:
  void Loaded(quint64 request);
  void Suggested(quint64 request, const QStringList& spellings);

 private:
  bool Stale(quint64 request) const { return request != FLatest.load(); }

  const std::atomic<quint64>& FLatest;
  std::unique_ptr<TWordForms> FSuggestRo, FSuggestEn;
  bool FLookedRo = false, FLookedEn = false;
};
