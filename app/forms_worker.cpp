/*
 * Answers word-form requests by signal, echoing the request number so that an answer can be
 * matched to its search.
 */
#include "app/forms_worker.h"

#include "platform/spell/hunspell_forms.h"

TFormsWorker::TFormsWorker(const std::atomic<quint64>& latest) : FLatest(latest) {}

TFormsWorker::~TFormsWorker() = default;

void TFormsWorker::Load(quint64 request, bool romanian) {
  // Called only for its loading effect; unlike Suggest, an outdated request still loads and
  // answers.
  SharedHunspellForms(romanian ? TFormsLanguage::Romanian : TFormsLanguage::English);
  emit Loaded(request);
}

void TFormsWorker::Suggest(quint64 request, bool romanian, const QString& text) {
  if (Stale(request)) return;
  std::unique_ptr<TWordForms>& forms = romanian ? FSuggestRo : FSuggestEn;
  bool& looked = romanian ? FLookedRo : FLookedEn;
  if (!looked) {
    // Set before opening, so a dictionary that failed to open is not tried again; its answers are
    // empty lists.
    looked = true;
    forms = OpenHunspellForms(romanian ? TFormsLanguage::Romanian : TFormsLanguage::English);
  }
  QStringList spellings;
  if (forms)
    for (const std::string& spelling : forms->Suggestions(text.toStdString()))
      spellings.push_back(QString::fromStdString(spelling));
  emit Suggested(request, spellings);
}
