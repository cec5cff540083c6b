#include "app/dlg_dic_about.h"

#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "components/url_label.h"
#include "platform/desktop/deferred_icon.h"
#include "platform/desktop/hand_cursor.h"

#ifndef VEXA_MAIL_ADDRESS
#define VEXA_MAIL_ADDRESS "vexa-dictionary@users.noreply.github.com"
#endif
#ifndef VEXA_WEB_ADDRESS
#define VEXA_WEB_ADDRESS "https://github.com/vexa-dictionary/vexa-dictionary"
#endif

namespace {

const char kAppName[] = "Vexa Dictionary " VEXA_VERSION;
constexpr int kLinkRightEdge = 265 - 6;  // links end before the frame

// "Month Year" of the day this file was compiled.
QString BuildMonth() {
  QDate built = QLocale::c().toDate(QString(__DATE__).simplified(), "MMM d yyyy");
  return TdlgDicAbout::tr("Build: %1").arg(QLocale().toString(built, "MMMM yyyy"));
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(at);
  label->adjustSize();
  return label;
}

// Shows text whole on a link at least minWidth wide; a longer text widens the link (and the
// dialog grows to hold it).
void SetLinkCaption(QLabel* link, const QString& text, int minWidth) {
  QFontMetrics metrics(link->font());
  link->setText(text);
  link->resize(std::max({link->width(), minWidth, metrics.horizontalAdvance(text) + 2}),
               link->height());
}

// Puts link at left,top, or just right of its caption label where the font
// makes that wider, with room up to the frame.
void PlaceLink(QLabel* link, const QLabel* caption, int left, int top, int width,
               const QString& text) {
  left = std::max(left, caption->geometry().right() + 4);
  link->setGeometry(left, top, width, std::max(13, link->fontMetrics().height()));
  SetLinkCaption(link, text, std::min(width, kLinkRightEdge - left));
}

QLabel* Styled(QLabel* label, bool bold, bool italic) {
  QFont font = label->font();
  font.setBold(bold);
  font.setItalic(italic);
  label->setFont(font);
  label->adjustSize();
  return label;
}

}  // namespace

QString AboutMailAddress() { return QStringLiteral(VEXA_MAIL_ADDRESS); }

QString AboutWebAddress() { return QStringLiteral(VEXA_WEB_ADDRESS); }

// The pictures live in a resource of this static library: registered on first use, since
// the linker keeps no object file of a library for its static initialisers alone. Outside
// the unnamed namespace: Q_INIT_RESOURCE declares the resource's function where it stands.
static void LoadIconResource() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(vexa_icons);
    return true;
  }();
  (void)loaded;
}

QPixmap DictionaryPicture() {
  LoadIconResource();
  return QPixmap(QStringLiteral(":/icons/48.png"));
}

// The pictures are read at the icon's first use, not when a window takes it.
QIcon DictionaryIcon() {
  LoadIconResource();
  std::vector<TIconFile> files;
  for (const int size : {48, 128, 256})
    files.push_back({QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size)});
  return DeferredFileIcon(std::move(files));
}

TdlgDicAbout::TdlgDicAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("dlgDicAbout");
  setWindowTitle(tr("About"));
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(265, 185);

  auto* box = new QGroupBox(this);
  box->setObjectName("gbAll");
  box->setGeometry(0, -3, 265, 188);
  BuildHeader(box);
  BuildLinks(box);
  const int credits = BuildCredits(box);

  auto* line = new QFrame(box);
  line->setObjectName("bvlLine");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(6, 147, 253, 2);

  auto* ok = new QPushButton(tr("&Ok"), this);
  ok->setObjectName("btnOk");
  ok->setGeometry(170, 153, 82, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  setTabOrder(ok, box);
  ok->setFocus();
  GrowToContent(credits);
}

// Wider where a link needs it, higher by the credit lines: the button and the line above it
// move along.
void TdlgDicAbout::GrowToContent(int extraHeight) {
  int right = 0;
  for (const QLabel* label : findChildren<QLabel*>())
    right = std::max(right, label->geometry().right());
  const int extraWidth = std::max(0, right + 1 - kLinkRightEdge);
  if (extraWidth == 0 && extraHeight == 0) return;
  setFixedSize(265 + extraWidth, 185 + extraHeight);
  findChild<QGroupBox*>("gbAll")->resize(265 + extraWidth, 188 + extraHeight);
  findChild<QFrame*>("bvlLine")->setGeometry(6, 147 + extraHeight, 253 + extraWidth, 2);
  findChild<QPushButton*>("btnOk")->move(170 + extraWidth, 153 + extraHeight);
}

// One line for each installed dictionary's source and licence ("sources.txt" beside the
// tables, one credit a line), under the links; returns the height they take.
int TdlgDicAbout::BuildCredits(QGroupBox* box) {
  QFile file(QStringLiteral("sources.txt"));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  const QString text = QString::fromUtf8(file.read(4096)).trimmed();
  if (text.isEmpty()) return 0;
  QLabel* credits =
      MakeLabel(box, "lblCredits", tr("Dictionaries:") + QLatin1Char('\n') + text, {19, 146});
  credits->setTextFormat(Qt::PlainText);
  credits->adjustSize();
  return credits->height() + 4;
}

// A link no program on this desktop could open: says so, and puts the address where the
// user can paste it.
void TdlgDicAbout::LinkOpenFailed(const QString& target) {
  QGuiApplication::clipboard()->setText(target);
  QMessageBox box(QMessageBox::Information, windowTitle(),
                  tr("No program on this desktop opens %1. The address has been copied to the "
                     "clipboard.")
                      .arg(target),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("msgLinkFailed"));
  box.exec();
}

void TdlgDicAbout::BuildHeader(QGroupBox* box) {
  auto* picture = new QLabel(box);
  picture->setObjectName("imgDic");
  picture->setPixmap(DictionaryPicture());
  picture->setGeometry(13, 20, 48, 48);
  Styled(MakeLabel(box, "lblAppName", kAppName, {101, 23}), true, false);
  Styled(MakeLabel(box, "lblFree", tr("Free to share"), {130, 41}), false, true);
  MakeLabel(box, "lblBuild", BuildMonth(), {135, 57});
  MakeLabel(box, "lblAuthor", tr("Author : the Vexa Dictionary team"), {19, 99});
}

void TdlgDicAbout::BuildLinks(QGroupBox* box) {
  QLabel* mailCaption = MakeLabel(box, "lblEmail", tr("E-mail    :"), {19, 114});
  auto* mail = new TEMailLabel(box);
  mail->setObjectName("emlAddress");
  PlaceLink(mail, mailCaption, 67, 114, 108, AboutMailAddress());
  mail->SetAddress(AboutMailAddress());
  mail->SetSubject(kAppName);
  mail->setCursor(HandCursor());
  connect(mail, &TCustomURLLabel::OpenFailed, this, &TdlgDicAbout::LinkOpenFailed);

  QLabel* webCaption = MakeLabel(box, "lblUrl", tr("URL       :"), {19, 129});
  auto* web = new TURLLabel(box);
  web->setObjectName("urlURL");
  PlaceLink(web, webCaption, 67, 129, 156, AboutWebAddress());
  web->SetURL(AboutWebAddress());
  connect(web, &TCustomURLLabel::OpenFailed, this, &TdlgDicAbout::LinkOpenFailed);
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
