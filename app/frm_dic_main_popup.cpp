// The word popup of the dictionary window: the two triggers switched from the tray menu
// and kept as "ScanSelection" and "ScanCopy", the lookup of a word met in another
// program, the popup beside the pointer, and its way back into the window.
#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "app/frm_dic_main.h"
#include "app/frm_word_popup.h"
#include "app/forms_worker.h"
#include "app/word_scan.h"
#include "platform/settings/form_settings.h"
#include "platform/spell/hunspell_forms.h"
#include "platform/ui/exception_report.h"

namespace {

const QString kScanSelection = QStringLiteral("ScanSelection");
const QString kScanCopy = QStringLiteral("ScanCopy");
const QString kPopupOption = QStringLiteral("--popup");

}  // namespace

// "Restore", the two triggers (checkable, off until the stored state says otherwise),
// then "Close".
void TfrmDicMain::CreatePopupMenuItems() {
  pmnuTray->addSeparator();
  pmiScanSelection = pmnuTray->addAction(tr("Look Up Selected Words"));
  pmiScanSelection->setObjectName(QStringLiteral("pmiScanSelection"));
  pmiScanCopy = pmnuTray->addAction(tr("Look Up Words Copied Twice"));
  pmiScanCopy->setObjectName(QStringLiteral("pmiScanCopy"));
  for (QAction* item : {pmiScanSelection, pmiScanCopy}) item->setCheckable(true);
  // Where the platform has no primary selection there is nothing to watch.
  pmiScanSelection->setEnabled(TWordScan::SelectionAvailable());
  pmnuTray->addSeparator();
  connect(pmiScanSelection, &QAction::triggered, this, &TfrmDicMain::pmiScanSelectionClick);
  connect(pmiScanCopy, &QAction::triggered, this, &TfrmDicMain::pmiScanCopyClick);

  wordScan = new TWordScan(this);
  wordScan->setObjectName(QStringLiteral("wordScan"));
  connect(wordScan, &TWordScan::WordFound, this, &TfrmDicMain::wordScanWordFound);
}

// The popup window is made when it is first shown: a start that never pops up a word
// never pays for it.
TfrmWordPopup& TfrmDicMain::WordPopup() {
  if (!frmWordPopup) {
    frmWordPopup = std::make_unique<TfrmWordPopup>();
    connect(frmWordPopup.get(), &TfrmWordPopup::OpenEntry, this,
            &TfrmDicMain::frmWordPopupOpenEntry);
  }
  return *frmWordPopup;
}

// After the window's tables have opened: the stored triggers are switched on.
void TfrmDicMain::PopupCreateLast() {
  bool selection = false, copy = false;
  RunReportingExceptions([&] {
    selection = ReadFormBool(*this, kScanSelection);
    copy = ReadFormBool(*this, kScanCopy);
  });
  pmiScanSelection->setChecked(selection);
  pmiScanCopy->setChecked(copy);
  wordScan->SetScanSelection(selection);
  wordScan->SetScanCopy(copy);
}

void TfrmDicMain::PopupCloseStep() {
  WriteFormBool(*this, kScanSelection, pmiScanSelection->isChecked());
  WriteFormBool(*this, kScanCopy, pmiScanCopy->isChecked());
}

// A trigger switched from the tray menu takes effect at once and is stored at once.
void TfrmDicMain::pmiScanSelectionClick(bool checked) {
  wordScan->SetScanSelection(checked);
  RunReportingExceptions([&] { WriteFormBool(*this, kScanSelection, checked); });
}

void TfrmDicMain::pmiScanCopyClick(bool checked) {
  wordScan->SetScanCopy(checked);
  RunReportingExceptions([&] { WriteFormBool(*this, kScanCopy, checked); });
}

// A word selected or copied while this window is the active one was met here, not in
// another program: the window's own list already shows it.
void TfrmDicMain::wordScanWordFound(const QString& word) {
  if (isActiveWindow()) return;
  PopUpEntryFor(word);
}

bool TfrmDicMain::PopUpEntryFor(const QString& text) {
  FPendingPopup.clear();
  const QString word = LookupWordOf(text);
  if (word.isEmpty()) return false;
  const bool allForms = ArmPopupForms();
  const std::optional<TPopupEntry> entry = FPopupLookup.Find(word);
  if (!entry) {
    // Found by none of the steps it has now: once the spelling dictionaries have loaded,
    // the word is tried again with its word forms.
    if (!allForms) FPendingPopup = text;
    return false;
  }
  WordPopup().SetEntry(*entry);
  WordPopup().ShowNear(QCursor::pos());
  return true;
}

// Gives the word-form lookups the spelling dictionaries that have loaded and asks the
// word-form thread for those that have not. Answers whether every lookup has its own.
bool TfrmDicMain::ArmPopupForms() {
  bool all = true;
  for (TWordFormLookup* lookup : {FRoForms.get(), FEnForms.get()}) {
    if (!lookup || lookup->Forms()) continue;
    lookup->SetForms(LoadedHunspellForms(lookup->Language()));
    if (lookup->Forms() || !FFormsWorker) continue;
    all = false;
    QMetaObject::invokeMethod(
        FFormsWorker,
        [worker = FFormsWorker, request = FFormsRequest.load(),
         ro = lookup->Language() == TFormsLanguage::Romanian] { worker->Load(request, ro); },
        Qt::QueuedConnection);
  }
  return all;
}

// A word the popup could not find while a spelling dictionary was loading.
void TfrmDicMain::RetryPendingPopup() {
  const QString text = FPendingPopup;
  for (TWordFormLookup* lookup : {FRoForms.get(), FEnForms.get()})
    if (lookup && !lookup->Forms()) lookup->SetForms(LoadedHunspellForms(lookup->Language()));
  const bool allLoaded = (!FRoForms || FRoForms->Forms()) && (!FEnForms || FEnForms->Forms());
  if (!allLoaded) return;  // the other dictionary's load reports later
  FPendingPopup.clear();
  const std::optional<TPopupEntry> entry = FPopupLookup.Find(LookupWordOf(text));
  if (!entry) return;
  WordPopup().SetEntry(*entry);
  WordPopup().ShowNear(QCursor::pos());
}

// The popup's button: the window comes back showing the entry's direction, with the
// headword in the search box and the list on it.
void TfrmDicMain::frmWordPopupOpenEntry(const TPopupEntry& entry) {
  QRadioButton* direction = entry.roEn ? rbRE : rbER;
  if (direction->isEnabled()) direction->setChecked(true);
  edCuvant->setText(entry.headword);
  RecordShownEntry();  // an entry opened from the popup is settled on
  pmiRestoreClick();
}

void TfrmDicMain::StartInTray() { showMinimized(); }

QStringList TfrmDicMain::SourceArguments(const QStringList& arguments) {
  QStringList sources;
  for (qsizetype at = 1; at < arguments.size(); ++at) {
    if (arguments.at(at) == kPopupOption) {
      ++at;  // the word is no file
      continue;
    }
    const QFileInfo file(arguments.at(at));
    if (file.isFile()) sources << file.absoluteFilePath();
  }
  return sources;
}

QString TfrmDicMain::PopupWordArgument(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(kPopupOption, 1);
  return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}
