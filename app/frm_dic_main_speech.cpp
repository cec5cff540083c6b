// Pronunciation: a speaker button at the top right of the article pane, beside the entry's
// headword, and F8 speak the shown headword with a voice of its language (Romanian for
// RO -> EN, English for EN -> RO). Where nothing can be spoken the button stays hidden and
// F8 does nothing.
#include <QAction>
#include <QScrollBar>
#include <QToolButton>

#include "app/article_view.h"
#include "app/frm_dic_main.h"
#include "app/tool_pictures.h"
#include "platform/speech/speech.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/exception_report.h"

namespace {

constexpr int kSpeakButtonSize = 24;

}  // namespace

void TfrmDicMain::CreateSpeakControls() {
  btnSpeak = new QToolButton(memArticol);
  btnSpeak->setObjectName(QStringLiteral("btnSpeak"));
  btnSpeak->setAutoRaise(true);
  btnSpeak->setFocusPolicy(Qt::NoFocus);
  btnSpeak->setIcon(DrawPicture(Picture::Speaker, 18));
  btnSpeak->setToolTip(tr("Speak the headword (F8)"));
  btnSpeak->setAccessibleName(tr("Speak the headword"));
  btnSpeak->setAccessibleDescription(tr("Says the shown headword aloud in its language"));
  btnSpeak->hide();                      // until speech is known to be there
  memArticol->installEventFilter(this);  // the button keeps to the pane's top right corner
  connect(btnSpeak, &QToolButton::clicked, this, &TfrmDicMain::SpeakHeadword);
  auto* speak = new QAction(tr("Speak the headword"), this);
  speak->setObjectName(QStringLiteral("actSpeak"));
  speak->setShortcut(QKeySequence(Qt::Key_F8));
  speak->setShortcutContext(Qt::WindowShortcut);
  connect(speak, &QAction::triggered, this, &TfrmDicMain::SpeakHeadword);
  addAction(speak);
}

// After the first paint: asking for speech sets the speech library up, which the first
// screen does not wait for.
void TfrmDicMain::ShowSpeakButton() {
  btnSpeak->setVisible(CurrentSpeech().Available());
  PlaceSpeakButton();
}

void TfrmDicMain::PlaceSpeakButton() {
  // Room for the scroll bar is kept whether it shows or not: it comes and goes with the
  // article's length, after the button is placed.
  const int scrollBar = memArticol->verticalScrollBar()->sizeHint().width();
  btnSpeak->setGeometry(
      memArticol->width() - memArticol->frameWidth() - scrollBar - kSpeakButtonSize - 2,
      memArticol->frameWidth() + 2, kSpeakButtonSize, kSpeakButtonSize);
  btnSpeak->raise();
  PlaceFavouriteButton();
}

void TfrmDicMain::SpeakHeadword() {
  TDataSet* shown = dsDictionar.DataSet();
  QString headword;
  RunReportingExceptions([&] {
    if (shown && shown->Active() && shown->FieldCount() > 0 && !shown->IsEmpty())
      headword = WithCommaLetters(FromAnsiText(shown->Fields(0)->DisplayText()));
  });
  if (headword.isEmpty()) return;
  CurrentSpeech().Speak(headword.toStdString(),
                        Shows(tblRE) ? TSpeechLanguage::Romanian : TSpeechLanguage::English);
}
