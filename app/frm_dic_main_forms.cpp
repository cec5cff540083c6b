// The dictionary window's third lookup step and its suggestions. When neither the exact
// nor the folded search finds the box's text, the text is looked up as a word form: its
// stems in the spelling dictionary of the shown direction's headword language that are
// headwords, tried on the shown table without moving it (a few stem lookups, well under
// a millisecond each); a headword found moves the grid and the status line says
// "caselor → casă". The dictionary is loaded on the word-form thread at its first need
// (the step follows the loading); when the step finds nothing, after a short pause the
// thread asks for the dictionary's suggestions, and up to five close headwords are
// offered in a list under the box; a click, or Down and Enter, takes one into the box.
// Answers to a text that has since changed are dropped. Without the spelling dictionaries
// the thread is not started and the lookup is exact and folded only.
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/forms_worker.h"
#include "app/frm_dic_main.h"
#include "base/codepage/codepage.h"
#include "dataset/lookup_rule.h"
#include "platform/spell/hunspell_forms.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/exception_report.h"

namespace {

constexpr int kSuggestPauseMs = 250;  // typing pause before suggestions are asked for
constexpr int kSuggestRows = 5;
constexpr int kSuggestWidth = 180;
const QString kArrow = QStringLiteral(" \u2192 ");

}  // namespace

void TfrmDicMain::CreateFormsControls() {
  lblForms = new QLabel(this);
  lblForms->setObjectName(QStringLiteral("lblForms"));
  lblForms->setTextFormat(Qt::PlainText);
  FSuggestTimer.setSingleShot(true);
  FSuggestTimer.setInterval(kSuggestPauseMs);
  connect(&FSuggestTimer, &QTimer::timeout, this, &TfrmDicMain::AskSuggestions);
}

// The list is not on the first screen: it is made right after the first paint, or at its
// first use when that comes sooner. Until then it counts as hidden.
QListWidget& TfrmDicMain::SuggestList() {
  if (!lstSuggest) {
    pnlSuggest = new QFrame(this);
    pnlSuggest->setObjectName(QStringLiteral("pnlSuggest"));
    pnlSuggest->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    pnlSuggest->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pnlSuggest);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    lblSuggest = new QLabel(tr("Did you mean"), pnlSuggest);
    lblSuggest->setObjectName(QStringLiteral("lblSuggest"));
    lstSuggest = new QListWidget(pnlSuggest);
    lstSuggest->setObjectName(QStringLiteral("lstSuggest"));
    lstSuggest->setToolTip(tr("Did you mean"));
    lstSuggest->setAccessibleName(tr("Did you mean"));
    lstSuggest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lblSuggest->setBuddy(lstSuggest);
    layout->addWidget(lblSuggest);
    layout->addWidget(lstSuggest);
    pnlSuggest->hide();
    connect(lstSuggest, &QListWidget::itemClicked, this, &TfrmDicMain::TakeSuggestion);
  }
  return *lstSuggest;
}

bool TfrmDicMain::SuggestionsShown() const { return pnlSuggest && pnlSuggest->isVisible(); }

// Shows the suggestions list, headed "Did you mean", right under the search box.
void TfrmDicMain::ShowSuggestions() {
  QListWidget& list = SuggestList();
  const int rows = std::min<int>(kSuggestRows, list.count());
  list.setFixedHeight(rows * list.sizeHintForRow(0) + 2 * list.frameWidth());
  const QPoint below = edCuvant->mapTo(this, QPoint(0, edCuvant->height()));
  pnlSuggest->setGeometry(QRect(below + QPoint(0, 1), QSize(kSuggestWidth, 0)));
  pnlSuggest->adjustSize();
  pnlSuggest->resize(kSuggestWidth, pnlSuggest->sizeHint().height());
  pnlSuggest->show();
  pnlSuggest->raise();
}

// The status line takes the room right of the tool buttons, level with the search box.
void TfrmDicMain::PlaceFormsStatus() {
  const int left = (btnMenu ? btnMenu->geometry().right() : gbButtons->geometry().right()) + 9;
  lblForms->setGeometry(left, 30, std::max(0, width() - left - 8), 21);
}

void TfrmDicMain::StartForms() {
  const std::string codePage = SystemAnsiCodePage();
  if (tblRE.Active() && HunspellAvailable(TFormsLanguage::Romanian))
    FRoForms = std::make_unique<TWordFormLookup>(tblRE, TFormsLanguage::Romanian, codePage);
  if (tblER.Active() && HunspellAvailable(TFormsLanguage::English))
    FEnForms = std::make_unique<TWordFormLookup>(tblER, TFormsLanguage::English, codePage);
  if (!FRoForms && !FEnForms) return;
  FPopupLookup.SetWordForms(FRoForms.get(), FEnForms.get());
  FFormsWorker = new TFormsWorker(FFormsRequest);
  FFormsWorker->moveToThread(&FFormsThread);
  connect(&FFormsThread, &QThread::finished, FFormsWorker, &QObject::deleteLater);
  connect(FFormsWorker, &TFormsWorker::Loaded, this, &TfrmDicMain::FormsLoaded);
  connect(FFormsWorker, &TFormsWorker::Suggested, this, &TfrmDicMain::Suggested);
  FFormsThread.setObjectName(QStringLiteral("word forms"));
  FFormsThread.start(QThread::LowPriority);
}

// Waits for the request under way (at most a dictionary load or one suggestion search).
void TfrmDicMain::StopForms() {
  FSuggestTimer.stop();
  ++FFormsRequest;  // requests still queued are dropped
  if (FFormsThread.isRunning()) {
    FFormsThread.quit();
    FFormsThread.wait();
  }
  FFormsWorker = nullptr;
  FPopupLookup.SetWordForms(nullptr, nullptr);
  FPendingPopup.clear();
  FRoForms.reset();
  FEnForms.reset();
}

TWordFormLookup* TfrmDicMain::ShownLookup() {
  if (Shows(tblRE)) return FRoForms.get();
  return Shows(tblER) ? FEnForms.get() : nullptr;
}

void TfrmDicMain::AskForms(bool found) {
  ++FFormsRequest;
  FSuggestTimer.stop();
  FBoxAwaitsForms = false;
  lblForms->clear();
  HideSuggestions();
  if (found || edCuvant->text().isEmpty()) return;
  // The list stays where it was; the word-form step below may still find the entry.
  lblForms->setText(tr("No entry begins with \u201c%1\u201d").arg(edCuvant->text()));
  if (FFormsWorker) LookUpForm();
}

void TfrmDicMain::LookUpForm() {
  TWordFormLookup* lookup = ShownLookup();
  if (!lookup) return;
  TWordForms* forms = LoadedHunspellForms(lookup->Language());
  if (!forms) {
    FBoxAwaitsForms = true;
    QMetaObject::invokeMethod(
        FFormsWorker,
        [worker = FFormsWorker, request = FFormsRequest.load(), ro = Shows(tblRE)] {
          worker->Load(request, ro);
        },
        Qt::QueuedConnection);
    return;
  }
  lookup->SetForms(forms);
  const std::string key = ToAnsiKey(edCuvant->text()).toStdString();
  TALPTable& table = Shows(tblRE) ? tblRE : tblER;
  bool moved = false;
  RunReportingExceptions([&] { moved = LocateByStep(table, key, TLookupStep::WordForm, lookup); });
  if (moved) lblForms->setText(edCuvant->text() + kArrow + FromAnsiText(table.Fields(0)->DisplayText()));
  else FSuggestTimer.start();
}

void TfrmDicMain::FormsLoaded(quint64 request) {
  if (!FPendingPopup.isEmpty()) RetryPendingPopup();
  // Only a load the box asked for runs its step: one the popup asked for leaves the
  // window's list where it is.
  if (FBoxAwaitsForms && request == FFormsRequest.load()) {
    FBoxAwaitsForms = false;
    LookUpForm();
  }
}

void TfrmDicMain::AskSuggestions() {
  TWordFormLookup* lookup = ShownLookup();
  if (!FFormsWorker || !lookup) return;
  const QString text =
      QString::fromStdString(lookup->SpellingText(ToAnsiKey(edCuvant->text()).toStdString()));
  QMetaObject::invokeMethod(
      FFormsWorker,
      [worker = FFormsWorker, request = FFormsRequest.load(), ro = Shows(tblRE), text] {
        worker->Suggest(request, ro, text);
      },
      Qt::QueuedConnection);
}

void TfrmDicMain::Suggested(quint64 request, const QStringList& spellings) {
  TWordFormLookup* lookup = ShownLookup();
  if (request != FFormsRequest.load() || !lookup) return;
  std::vector<std::string> given;
  for (const QString& spelling : spellings) given.push_back(spelling.toStdString());
  std::vector<std::string> headwords;
  RunReportingExceptions([&] {
    headwords = lookup->SuggestFrom(ToAnsiKey(edCuvant->text()).toStdString(), given);
  });
  if (headwords.empty()) return;
  QListWidget& list = SuggestList();
  list.clear();
  for (const std::string& headword : headwords) list.addItem(FromAnsiText(headword));
  ShowSuggestions();
}

void TfrmDicMain::HideSuggestions() {
  if (!SuggestionsShown()) return;
  const bool hadFocus = lstSuggest->hasFocus();
  pnlSuggest->hide();
  lstSuggest->clear();
  if (hadFocus) edCuvant->setFocus();
}

void TfrmDicMain::TakeSuggestion(QListWidgetItem* item) {
  if (!item) return;
  const QString headword = item->text();
  HideSuggestions();
  edCuvant->setFocus();
  edCuvant->setText(headword);
  RecordShownEntry();  // a suggestion taken is settled on
}

// Keys while the suggestions are shown: Down in the box goes to the list; in the list,
// Enter takes the current headword, Escape closes the list, Up on the first row goes back to the
// box, the other keys move in the list. Answers whether the key was used here.
bool TfrmDicMain::SuggestionKey(int key) {
  if (!SuggestionsShown()) return false;
  if (!lstSuggest->hasFocus()) {
    if (key != Qt::Key_Down || !edCuvant->hasFocus()) return false;
    lstSuggest->setFocus();
    lstSuggest->setCurrentRow(0);
    return true;
  }
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      TakeSuggestion(lstSuggest->currentItem());
      return true;
    case Qt::Key_Escape:
      HideSuggestions();  // the focus goes back to the box
      return true;
    case Qt::Key_Up:
      if (lstSuggest->currentRow() > 0) return false;
      edCuvant->setFocus();
      return true;
    default:
      return false;
  }
}
