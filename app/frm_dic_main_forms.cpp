// The dictionary window's third lookup step and its suggestions. When neither the exact
// nor the folded search finds the box's text, the word-form thread looks the text up as
// a word form (its stems in the spelling dictionary of the shown direction's headword
// language that are headwords); a found headword moves the grid and the status line says
// "caselor → casă". When that finds nothing either, after a short pause the thread
// offers up to five headwords close to the text in a list under the box; a click, or
// Down and Enter, takes one into the box. Answers to a text that has since changed are
// dropped. Without the spelling dictionaries the thread is not started and the lookup is
// exact and folded only.
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include "app/forms_worker.h"
#include "app/frm_dic_main.h"
#include "platform/codepage/codepage.h"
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
  lstSuggest = new QListWidget(this);
  lstSuggest->setObjectName(QStringLiteral("lstSuggest"));
  lstSuggest->setToolTip(QStringLiteral("Did you mean"));
  lstSuggest->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstSuggest->hide();
  FSuggestTimer.setSingleShot(true);
  FSuggestTimer.setInterval(kSuggestPauseMs);
  connect(&FSuggestTimer, &QTimer::timeout, this, &TfrmDicMain::AskSuggestions);
  connect(lstSuggest, &QListWidget::itemClicked, this, &TfrmDicMain::TakeSuggestion);
}

// The status line takes the room right of the tool buttons, level with the search box.
void TfrmDicMain::PlaceFormsStatus() {
  const int left = gbButtons->geometry().right() + 9;
  lblForms->setGeometry(left, 30, std::max(0, width() - left - 8), 21);
}

void TfrmDicMain::StartForms() {
  const bool ro = tblRE.Active() && HunspellAvailable(TFormsLanguage::Romanian);
  const bool en = tblER.Active() && HunspellAvailable(TFormsLanguage::English);
  if (!ro && !en) return;
  TFormsTables tables;
  tables.Folder = QDir::currentPath();
  if (ro) tables.RoEnTable = QString::fromStdString(tblRE.TableName());
  if (en) tables.EnRoTable = QString::fromStdString(tblER.TableName());
  tables.CodePage = SystemAnsiCodePage();
  FFormsWorker = new TFormsWorker(std::move(tables), FFormsRequest);
  FFormsWorker->moveToThread(&FFormsThread);
  connect(&FFormsThread, &QThread::finished, FFormsWorker, &QObject::deleteLater);
  connect(FFormsWorker, &TFormsWorker::FormFound, this, &TfrmDicMain::FormFound);
  connect(FFormsWorker, &TFormsWorker::FormNotFound, this, &TfrmDicMain::FormNotFound);
  connect(FFormsWorker, &TFormsWorker::Suggested, this, &TfrmDicMain::Suggested);
  FFormsThread.setObjectName(QStringLiteral("word forms"));
  FFormsThread.start(QThread::LowPriority);
}

// Waits for the request under way (at most a dictionary load or one suggestion search).
void TfrmDicMain::StopForms() {
  FSuggestTimer.stop();
  ++FFormsRequest;  // requests still queued are dropped
  if (!FFormsThread.isRunning()) return;
  FFormsThread.quit();
  FFormsThread.wait();
  FFormsWorker = nullptr;
}

void TfrmDicMain::AskForms(bool found) {
  const quint64 request = ++FFormsRequest;
  FSuggestTimer.stop();
  lblForms->clear();
  HideSuggestions();
  if (found || !FFormsWorker || edCuvant->text().isEmpty()) return;
  FFormsKey = ToAnsiText(edCuvant->text());
  FFormsRomanian = Shows(tblRE);
  QMetaObject::invokeMethod(
      FFormsWorker,
      [worker = FFormsWorker, request, ro = FFormsRomanian, key = FFormsKey] {
        worker->LookUpForm(request, ro, key);
      },
      Qt::QueuedConnection);
}

void TfrmDicMain::FormFound(quint64 request, const QByteArray& /*key*/,
                            const QByteArray& headword) {
  if (request != FFormsRequest.load()) return;
  TALPTable& table = Shows(tblRE) ? tblRE : tblER;
  const char* field = Shows(tblRE) ? "ROMANA" : "ENGLEZA";
  bool moved = false;
  RunReportingExceptions([&] {
    moved = table.Active() && table.Locate(field, TVariant(headword.toStdString()), loPartialKey);
  });
  // The request is the newest, so the box still holds the text it asked about.
  if (moved) lblForms->setText(edCuvant->text() + kArrow + FromAnsiText(headword.toStdString()));
}

void TfrmDicMain::FormNotFound(quint64 request, const QByteArray& /*key*/) {
  if (request == FFormsRequest.load()) FSuggestTimer.start();
}

void TfrmDicMain::AskSuggestions() {
  if (!FFormsWorker) return;
  QMetaObject::invokeMethod(
      FFormsWorker,
      [worker = FFormsWorker, request = FFormsRequest.load(), ro = FFormsRomanian,
       key = FFormsKey] { worker->Suggest(request, ro, key); },
      Qt::QueuedConnection);
}

void TfrmDicMain::Suggested(quint64 request, const QByteArray& /*key*/,
                            const QList<QByteArray>& headwords) {
  if (request != FFormsRequest.load() || headwords.isEmpty()) return;
  lstSuggest->clear();
  for (const QByteArray& headword : headwords)
    lstSuggest->addItem(FromAnsiText(headword.toStdString()));
  const int rows = std::min<int>(kSuggestRows, lstSuggest->count());
  const QPoint below = edCuvant->mapTo(this, QPoint(0, edCuvant->height()));
  lstSuggest->setGeometry(below.x(), below.y() + 1, kSuggestWidth,
                          rows * lstSuggest->sizeHintForRow(0) + 2 * lstSuggest->frameWidth());
  lstSuggest->show();
  lstSuggest->raise();
}

void TfrmDicMain::HideSuggestions() {
  if (!lstSuggest->isVisible()) return;
  const bool hadFocus = lstSuggest->hasFocus();
  lstSuggest->hide();
  lstSuggest->clear();
  if (hadFocus) edCuvant->setFocus();
}

void TfrmDicMain::TakeSuggestion(QListWidgetItem* item) {
  if (!item) return;
  const QString headword = item->text();
  HideSuggestions();
  edCuvant->setFocus();
  edCuvant->setText(headword);
}

// Keys while the suggestions are shown: Down in the box goes to the list; in the list,
// Enter takes the current headword, Escape (or Up on the first row) goes back to the box,
// the other keys move in the list. Answers whether the key was used here.
bool TfrmDicMain::SuggestionKey(int key) {
  if (!lstSuggest->isVisible()) return false;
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
      edCuvant->setFocus();
      return true;
    case Qt::Key_Up:
      if (lstSuggest->currentRow() > 0) return false;
      edCuvant->setFocus();
      return true;
    default:
      return false;
  }
}
