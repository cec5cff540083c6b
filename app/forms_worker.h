// TFormsWorker: the window's word-form step and suggestions, run on a thread of their own
// so that the keystroke path never waits for the spelling dictionaries (loaded at their
// first need, about a second) or their suggestions (up to a second). It reads the
// dictionary tables through tables of its own. A request that a newer one has replaced
// before its turn is dropped.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "dataset/word_form_lookup.h"

struct TFormsTables {
  QString Folder;        // the tables' folder
  QString RoEnTable;     // RO->EN table name (Romanian headwords), empty when not open
  QString EnRoTable;     // EN->RO table name (English headwords), empty when not open
  std::string CodePage;  // the tables' code page
};

class TFormsWorker : public QObject {
  Q_OBJECT

 public:
  // latest: the number of the newest request, raised by the window at every search.
  TFormsWorker(TFormsTables tables, const std::atomic<quint64>& latest);
  ~TFormsWorker() override;

  // Looks key (table bytes) up as a word form in the direction's table; answers through
  // FormFound when a stem is a headword, else through FormNotFound.
  void LookUpForm(quint64 request, bool romanian, const QByteArray& key);
  // Up to five headwords close to key; answers through Suggested.
  void Suggest(quint64 request, bool romanian, const QByteArray& key);

 signals:
  void FormFound(quint64 request, const QByteArray& key, const QByteArray& headword);
  void FormNotFound(quint64 request, const QByteArray& key);
  void Suggested(quint64 request, const QByteArray& key, const QList<QByteArray>& headwords);

 private:
  TWordFormLookup* Lookup(bool romanian);
  bool Stale(quint64 request) const { return request != FLatest.load(); }

  TFormsTables FTables;
  const std::atomic<quint64>& FLatest;
  std::unique_ptr<TWordFormLookup> FRoEn, FEnRo;
};
