/*
 * Draws a text label as a link and opens its target on a click. Enter and leave events both go
 * through SetHoverLook, which sets underline, colour and cursor together. A click reads FURL,
 * which TEMailLabel rebuilds after each change to one of its parts.
 */
#include "components/url_label.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include "platform/desktop/shell_open.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Navy, blue under the pointer, on a light theme; on a dark one the theme's own link colour
// (a light blue where the theme's is too dark to read), lighter under the pointer.
QColor LinkColour(const QPalette& palette, bool hovered) {
  if (palette.color(QPalette::Window).lightness() >= 128) return hovered ? kBlue : kNavy;
  QColor link = palette.color(QPalette::Link);
  // A theme link of lightness 100 gives way to the fixed light blue; one of 128 or more is kept.
  if (link.lightness() < 128) link = QColor(140, 180, 255);
  return hovered ? link.lighter(125) : link;
}

}  // namespace

TCustomURLLabel::TCustomURLLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFont(QFont("Tahoma", 8));
  SetHoverLook(false);
}

void TCustomURLLabel::SetHoverLook(bool on) {
  QFont look = font();
  look.setUnderline(on);
  setFont(look);
  QPalette colours = palette();
  // LinkColour reads only the Window and Link roles, so overwriting WindowText here never feeds
  // into the next call.
  colours.setColor(QPalette::WindowText, LinkColour(colours, on));
  setPalette(colours);
  if (on) FCursor.Hold();
  else FCursor.Release();
}

void TCustomURLLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  SetHoverLook(true);
}

void TCustomURLLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetHoverLook(false);
}

void TCustomURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Releasing outside the label cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  emit Clicked();
  // FURL is read after Clicked, so a directly connected handler can still change the target.
  if (!FURL.isEmpty() && !CurrentShell().Open(FURL)) emit OpenFailed(FURL);
}

TEMailLabel::TEMailLabel(QWidget* parent) : TCustomURLLabel(parent) { UpdateURL(); }

void TEMailLabel::SetAddress(const QString& value) {
  FAddress = value;
  UpdateURL();
}

void TEMailLabel::SetSubject(const QString& value) {
  FSubject = value;
  UpdateURL();
}

void TEMailLabel::SetCopyTo(const QString& value) {
  FCopyTo = value;
  UpdateURL();
}

void TEMailLabel::UpdateURL() {
  // With all parts empty this gives "mailto:?cc=&Subject=", which is not empty, so a click still
  // opens it.
  FURL = "mailto:" + FAddress + "?cc=" + FCopyTo + "&Subject=" + FSubject;
}
