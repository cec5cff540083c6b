#include "app/dlg_dic_about.h"

#include <QDate>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

#include "components/url_label.h"
#include "platform/desktop/hand_cursor.h"

#ifndef VEXA_MAIL_ADDRESS
#define VEXA_MAIL_ADDRESS "vexa-dictionary@users.noreply.github.com"
#endif
#ifndef VEXA_WEB_ADDRESS
#define VEXA_WEB_ADDRESS "https://github.com/vexa-dictionary/vexa-dictionary"
#endif

namespace {

const char kAppName[] = "Vexa Dictionary 1.30";
constexpr int kLinkRightEdge = 265 - 6;  // links end before the frame

// "Month Year" of the day this file was compiled.
QString BuildMonth() {
  QDate built = QLocale::c().toDate(QString(__DATE__).simplified(), "MMM d yyyy");
  return "Build: " + QLocale::c().toString(built, "MMMM yyyy");
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(at);
  label->adjustSize();
  return label;
}

// Shows text on a link that may grow to maxWidth; a longer text is elided on
// screen (whole in the tip), while the link's target stays whole.
void SetLinkCaption(QLabel* link, const QString& text, int maxWidth) {
  QFontMetrics metrics(link->font());
  int width = metrics.horizontalAdvance(text) + 2;
  link->setText(width <= maxWidth ? text : metrics.elidedText(text, Qt::ElideRight, maxWidth - 2));
  link->setToolTip(width <= maxWidth ? QString() : text);
  link->resize(std::max(link->width(), std::min(width, maxWidth)), link->height());
}

// Puts link at left,top, or just right of its caption label where the font
// makes that wider, with room up to the frame.
void PlaceLink(QLabel* link, const QLabel* caption, int left, int top, int width,
               const QString& text) {
  left = std::max(left, caption->geometry().right() + 4);
  link->setGeometry(left, top, width, std::max(13, link->fontMetrics().height()));
  SetLinkCaption(link, text, kLinkRightEdge - left);
}

QLabel* Styled(QLabel* label, bool bold, bool italic) {
  QFont font = label->font();
  font.setBold(bold);
  font.setItalic(italic);
  label->setFont(font);
  label->adjustSize();
  return label;
}

// One page of an open book, text lines drawn across it.
void DrawPage(QPainter& p, const QPolygonF& page, const QColor& paper, qreal left, qreal right) {
  p.setPen(QPen(QColor(0, 0, 128), 1.5));
  p.setBrush(paper);
  p.drawPolygon(page);
  p.setPen(QPen(QColor(128, 128, 128), 1));
  for (int line = 0; line < 4; ++line)
    p.drawLine(QPointF(left, 17 + line * 5), QPointF(right, 17 + line * 5));
}

}  // namespace

QString AboutMailAddress() { return QStringLiteral(VEXA_MAIL_ADDRESS); }

QString AboutWebAddress() { return QStringLiteral(VEXA_WEB_ADDRESS); }

QPixmap DictionaryPicture() {
  QPixmap picture(48, 48);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  DrawPage(p, QPolygonF({{3, 10}, {23, 13}, {23, 41}, {3, 38}}), QColor(255, 255, 224), 6, 20);
  DrawPage(p, QPolygonF({{45, 10}, {25, 13}, {25, 41}, {45, 38}}), QColor(224, 255, 255), 28, 42);
  QFont font("Tahoma");
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(192, 0, 0));
  p.drawText(QRectF(0, 0, 24, 11), Qt::AlignCenter, "RO");
  p.setPen(QColor(0, 0, 192));
  p.drawText(QRectF(24, 0, 24, 11), Qt::AlignCenter, "EN");
  return picture;
}

TdlgDicAbout::TdlgDicAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("dlgDicAbout");
  setWindowTitle("About");
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(265, 185);

  auto* box = new QGroupBox(this);
  box->setObjectName("gbAll");
  box->setGeometry(0, -3, 265, 188);
  BuildHeader(box);
  BuildLinks(box);

  auto* line = new QFrame(box);
  line->setObjectName("bvlLine");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(6, 147, 253, 2);

  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("btnOk");
  ok->setGeometry(170, 153, 82, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setTabOrder(ok, box);
  ok->setFocus();
}

void TdlgDicAbout::BuildHeader(QGroupBox* box) {
  auto* picture = new QLabel(box);
  picture->setObjectName("imgDic");
  picture->setPixmap(DictionaryPicture());
  picture->setGeometry(13, 20, 48, 48);
  Styled(MakeLabel(box, "lblAppName", kAppName, {101, 23}), true, false);
  Styled(MakeLabel(box, "lblFree", "Free to share", {130, 41}), false, true);
  MakeLabel(box, "lblBuild", BuildMonth(), {135, 57});
  MakeLabel(box, "lblAuthor", "Author : the Vexa Dictionary team", {19, 99});
}

void TdlgDicAbout::BuildLinks(QGroupBox* box) {
  QLabel* mailCaption = MakeLabel(box, "lblEmail", "E-mail    :", {19, 114});
  auto* mail = new TEMailLabel(box);
  mail->setObjectName("emlAddress");
  PlaceLink(mail, mailCaption, 67, 114, 108, AboutMailAddress());
  mail->SetAddress(AboutMailAddress());
  mail->SetSubject(kAppName);
  mail->setCursor(HandCursor());

  QLabel* webCaption = MakeLabel(box, "lblUrl", "URL       :", {19, 129});
  auto* web = new TURLLabel(box);
  web->setObjectName("urlURL");
  PlaceLink(web, webCaption, 67, 129, 156, AboutWebAddress());
  web->SetURL(AboutWebAddress());
}

void TdlgDicAbout::setVisible(bool visible) {
  if (visible) CentreOverOwner();
  QDialog::setVisible(visible);
}

void TdlgDicAbout::CentreOverOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  // Client areas: the window frames are alike and are not known before showing.
  QRect place = geometry();
  place.moveCenter(owner->geometry().center());
  setGeometry(place);
}
