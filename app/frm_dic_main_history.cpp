// History: the entries the user settles on are kept in $XDG_DATA_HOME/vexa-dictionary/
// history.tsv (app/history_store.h): an entry still shown a second after typing, one
// taken with Enter, a suggestion taken, an entry opened from the popup. Alt+Left and
// Alt+Right (and the mouse's back and forward buttons) go back and forward over them as
// in a browser; going there records nothing.
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardPaths>

#include "app/frm_dic_main.h"
#include "app/history_store.h"
#include "platform/ui/ansi_text.h"

namespace {

constexpr int kSettleMs = 1000;  // an entry shown this long after typing is settled on

const QString kRoEn = QStringLiteral("RO-EN");
const QString kEnRo = QStringLiteral("EN-RO");

}  // namespace

// The folder of the user's own files: history, favourites, the library.
QString TfrmDicMain::UserDataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/vexa-dictionary");
}

void TfrmDicMain::CreateHistory() {
  QDir().mkpath(UserDataFolder());
  FHistory = std::make_shared<THistoryStore>(UserDataFolder() + QStringLiteral("/history.tsv"));
  FHistory->Load();
  ApplyStoredHistorySwitch();
  FHistorySettle.setSingleShot(true);
  FHistorySettle.setInterval(kSettleMs);
  connect(&FHistorySettle, &QTimer::timeout, this, &TfrmDicMain::RecordShownEntry);
}

// After a lookup of the typed text: the entry found is settled on once it has stood a second.
void TfrmDicMain::AwaitSettledEntry(bool found) {
  if (FGoingThroughHistory || !found) return FHistorySettle.stop();
  FHistorySettle.start();
}

bool TfrmDicMain::ShownEntry(QString* direction, QString* headword) {
  TDataSet* shown = dsDictionar.DataSet();
  if (!shown || !shown->Active() || shown->IsEmpty() || shown->FieldCount() == 0) return false;
  *headword = WithCommaLetters(FromAnsiText(shown->Fields(0)->DisplayText()));
  *direction = Shows(tblRE) ? kRoEn : kEnRo;
  return !headword->isEmpty();
}

void TfrmDicMain::RecordShownEntry() {
  FHistorySettle.stop();
  QString direction, headword;
  if (FHistory && ShownEntry(&direction, &headword)) FHistory->Record(direction, headword);
}

void TfrmDicMain::GoToHistoryEntry(const THistoryEntry* entry) {
  if (!entry) return;
  FGoingThroughHistory = true;
  QRadioButton* direction = entry->Direction == kRoEn ? rbRE : rbER;
  if (direction->isEnabled()) direction->setChecked(true);
  edCuvant->setText(entry->Headword);
  edCuvant->selectAll();
  FGoingThroughHistory = false;
}

// Alt+Left and Alt+Right go back and forward; Enter settles on the shown entry.
bool TfrmDicMain::HistoryKey(int key, Qt::KeyboardModifiers modifiers) {
  if (!FHistory || FSearchMode) return false;
  if (modifiers == Qt::AltModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    GoToHistoryEntry(key == Qt::Key_Left ? FHistory->Back() : FHistory->Forward());
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) RecordShownEntry();
  return false;
}

// The mouse's back and forward buttons, anywhere in the window.
bool TfrmDicMain::HistoryMouse(const QMouseEvent& click) {
  if (!FHistory || FSearchMode) return false;
  if (click.button() != Qt::BackButton && click.button() != Qt::ForwardButton) return false;
  GoToHistoryEntry(click.button() == Qt::BackButton ? FHistory->Back() : FHistory->Forward());
  return true;
}

void TfrmDicMain::FollowCrossReference(const QString& word) {
  edCuvant->setText(word);
  RecordShownEntry();
}
