#include "app/forms_worker.h"

#include "platform/spell/hunspell_forms.h"

TFormsWorker::TFormsWorker(TFormsTables tables, const std::atomic<quint64>& latest)
    : FTables(std::move(tables)), FLatest(latest) {}

TFormsWorker::~TFormsWorker() = default;

// Made at the first request of a direction, with the spelling dictionary of its headwords.
TWordFormLookup* TFormsWorker::Lookup(bool romanian) {
  std::unique_ptr<TWordFormLookup>& lookup = romanian ? FRoEn : FEnRo;
  const QString& table = romanian ? FTables.RoEnTable : FTables.EnRoTable;
  if (!lookup && !table.isEmpty()) {
    const TFormsLanguage language = romanian ? TFormsLanguage::Romanian : TFormsLanguage::English;
    lookup = std::make_unique<TWordFormLookup>(FTables.Folder.toStdString(), table.toStdString(),
                                               language, FTables.CodePage);
    lookup->SetForms(SharedHunspellForms(language));
  }
  return lookup.get();
}

void TFormsWorker::LookUpForm(quint64 request, bool romanian, const QByteArray& key) {
  if (Stale(request)) return;
  TWordFormLookup* lookup = Lookup(romanian);
  const std::string headword = lookup ? lookup->HeadwordOf(key.toStdString()) : std::string();
  if (headword.empty()) emit FormNotFound(request, key);
  else emit FormFound(request, key, QByteArray::fromStdString(headword));
}

void TFormsWorker::Suggest(quint64 request, bool romanian, const QByteArray& key) {
  if (Stale(request)) return;
  TWordFormLookup* lookup = Lookup(romanian);
  QList<QByteArray> headwords;
  if (lookup)
    for (const std::string& headword : lookup->Suggest(key.toStdString()))
      headwords.push_back(QByteArray::fromStdString(headword));
  emit Suggested(request, key, headwords);
}
