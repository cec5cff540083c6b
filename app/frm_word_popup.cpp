/*
 * Fills, places and closes a small tooltip-type window that shows one dictionary entry beside the
 * mouse pointer. SetEntry must run before ShowNear, because placing the window uses the size its
 * filled texts give it. While it shows, an event filter on the application watches for Escape and
 * outside clicks, and a timer watches the pointer. FEntered decides which pointer rule applies:
 * the distance check before the pointer has entered, the leave event afterwards. The closing rules
 * all call hide(), and hideEvent then resets the flag and stops the timer.
 */
#include "app/frm_word_popup.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/article_view.h"
#include "app/tool_pictures.h"
#include "platform/speech/speech.h"
#include "platform/ui/ansi_text.h"

namespace {

constexpr int kPointerGap = 16;  // pixels between the pointer and the popup
constexpr int kMaxWidth = 420;
constexpr int kArticleHeight = 180;
constexpr int kArticleSideRoom = 24;  // the popup's margins and the article box's frame
// A pointer this far from the popup has gone elsewhere; it is looked at this often.
constexpr int kAwayDistance = 120;
constexpr int kAwayCheckMs = 150;
const QString kTitleTail = QStringLiteral(" \u2014 Vexa Dictionary");

QLabel* MakeLabel(QWidget* parent, const char* name, bool bold) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  // Plain text is forced because QLabel otherwise guesses the format and would render a text that
  // looks like markup instead of showing it.
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// x (or y) of a popup of length size beside pointer p within [low, high): after the
// pointer, else before it, else as far in as it goes.
int Beside(int p, int size, int low, int high) {
  // With low 0, high 800 and size 420, a pointer at 100 gives 116, since 536 fits, and a pointer
  // at 700 gives 264. A pointer at 400 fits neither way (836 and -36), so the result is 380 and
  // the popup may lie under the pointer. When size exceeds the range, low wins.
  if (p + kPointerGap + size <= high) return p + kPointerGap;
  if (p - kPointerGap - size >= low) return p - kPointerGap - size;
  return std::max(low, high - size);
}

// As high as the article's lines need at the popup's widest, at most kArticleHeight: a
// one-line article gets a one-line box.
int ArticleHeight(const QTextEdit& box) {
  const QFontMetrics metrics(box.font());
  const int textWidth = std::max(1, kMaxWidth - 2 * kArticleSideRoom);
  int lines = 0;
  // Each paragraph counts its width divided by the wrap width, rounded up: 800 pixels over 372
  // give (800 + 371) / 372 = 3 lines. An empty paragraph still counts as one.
  for (const QString& line : box.toPlainText().split(QLatin1Char('\n')))
    lines += std::max(1, (metrics.horizontalAdvance(line) + textWidth - 1) / textWidth);
  const int chrome = 2 * box.frameWidth() + 2 * static_cast<int>(box.document()->documentMargin());
  return std::min(kArticleHeight, lines * metrics.lineSpacing() + chrome);
}

}  // namespace

TfrmWordPopup::TfrmWordPopup()
    : QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("frmWordPopup"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setAttribute(Qt::WA_QuitOnClose, false);  // closing it never ends the program
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setMaximumWidth(kMaxWidth);
  CreateControls();
  // This window does not take the focus, so keys go to the program's other windows; a filter on
  // the application object sees them there.
  qApp->installEventFilter(this);
  FAwayTimer.setInterval(kAwayCheckMs);
  connect(&FAwayTimer, &QTimer::timeout, this, &TfrmWordPopup::CheckPointerAway);
}

// This uses qApp, so the popup must be destroyed before the application object.
TfrmWordPopup::~TfrmWordPopup() { qApp->removeEventFilter(this); }

void TfrmWordPopup::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  lblHeadword = MakeLabel(this, "lblHeadword", true);
  lblTranslation = MakeLabel(this, "lblTranslation", false);
  txtArticle = new TArticleView(this);
  txtArticle->setObjectName(QStringLiteral("txtArticle"));
  txtArticle->setFocusPolicy(Qt::NoFocus);
  txtArticle->setMaximumHeight(kArticleHeight);
  txtArticle->hide();
  btnOpenEntry = new QToolButton(this);
  btnOpenEntry->setObjectName(QStringLiteral("btnOpenEntry"));
  btnOpenEntry->setText(tr("Open in the dictionary"));
  lblHeadword->setAccessibleName(tr("Headword"));
  lblTranslation->setAccessibleName(tr("Translation"));
  txtArticle->setAccessibleName(tr("Article"));
  btnOpenEntry->setFocusPolicy(Qt::NoFocus);
  btnOpenEntry->setAutoRaise(true);
  btnSpeak = new QToolButton(this);
  btnSpeak->setObjectName(QStringLiteral("btnSpeak"));
  btnSpeak->setAutoRaise(true);
  btnSpeak->setFocusPolicy(Qt::NoFocus);
  btnSpeak->setIcon(DrawPicture(Picture::Speaker, 16));
  btnSpeak->setToolTip(tr("Speak the headword"));
  btnSpeak->setAccessibleName(tr("Speak the headword"));
  connect(btnSpeak, &QToolButton::clicked, this, [this] {
    CurrentSpeech().Speak(WithCommaLetters(FEntry.headword).toStdString(),
                          FEntry.roEn ? TSpeechLanguage::Romanian : TSpeechLanguage::English);
  });
  auto* head = new QHBoxLayout;
  head->addWidget(lblHeadword, 1);
  head->addWidget(btnSpeak, 0, Qt::AlignTop);
  layout->addLayout(head);
  layout->addWidget(lblTranslation);
  layout->addWidget(txtArticle);
  layout->addWidget(btnOpenEntry, 0, Qt::AlignRight);
  connect(btnOpenEntry, &QToolButton::clicked, this, &TfrmWordPopup::btnOpenEntryClick);
}

void TfrmWordPopup::SetEntry(const TPopupEntry& entry) {
  // The entry is kept as given; WithCommaLetters is applied where a text is shown or spoken, so
  // OpenEntry hands on the unconverted words.
  FEntry = entry;
  setWindowTitle(WithCommaLetters(entry.headword) + kTitleTail);
  lblHeadword->setText(WithCommaLetters(entry.headword));
  lblTranslation->setText(WithCommaLetters(entry.translation));
  txtArticle->ShowArticle({}, WithCommaLetters(entry.article));
  txtArticle->setVisible(!entry.article.isEmpty());
  btnSpeak->setVisible(CurrentSpeech().Available());
  // The height is measured from the text in the box, so this must follow ShowArticle. adjustSize
  // comes last to take in the new height and the hidden or shown controls.
  txtArticle->setFixedHeight(ArticleHeight(*txtArticle));
  adjustSize();
}

void TfrmWordPopup::ShowNear(const QPoint& pointer) {
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect free = screen ? screen->availableGeometry() : QRect(pointer, size());
  // QRect's right() and bottom() are the last pixels inside, while Beside expects an exclusive
  // end, hence the + 1.
  move(Beside(pointer.x(), width(), free.left(), free.right() + 1),
       Beside(pointer.y(), height(), free.top(), free.bottom() + 1));
  // Calling this while the popup is already visible brings no hideEvent, so the flag is cleared
  // here too.
  FEntered = false;
  show();  // a tooltip window: above the others, and never activated
  FAwayTimer.start();
}

void TfrmWordPopup::CheckPointerAway() {
  if (!isVisible() || FEntered) return;
  const QRect near =
      frameGeometry().adjusted(-kAwayDistance, -kAwayDistance, kAwayDistance, kAwayDistance);
  if (!near.contains(QCursor::pos())) hide();
}

void TfrmWordPopup::btnOpenEntryClick() {
  // A copy, because the signal passes a reference and a receiver that calls SetEntry would
  // overwrite FEntry while others still read it.
  const TPopupEntry entry = FEntry;
  hide();
  emit OpenEntry(entry);
}

// Escape anywhere in this program and a click outside the popup close it; that Escape
// goes no further (the window under the popup stays).
bool TfrmWordPopup::eventFilter(QObject* watched, QEvent* event) {
  if (!isVisible()) return false;
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    hide();
    return true;
  } else if (event->type() == QEvent::MouseButtonPress) {
    // An application filter also sees the press on its way through the native window object, which
    // is no QWidget; the cast gives null there and the press is ignored until it reaches a widget.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget && widget->window() != this) hide();
  }
  return false;
}

void TfrmWordPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QFrame::keyPressEvent(event);
}

void TfrmWordPopup::enterEvent(QEnterEvent* event) {
  FEntered = true;
  QFrame::enterEvent(event);
}

void TfrmWordPopup::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  if (FEntered) hide();
}

void TfrmWordPopup::hideEvent(QHideEvent* event) {
  FEntered = false;
  FAwayTimer.stop();
  QFrame::hideEvent(event);
}
