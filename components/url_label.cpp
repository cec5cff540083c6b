/*
 * Shows plain text as a link: navy at rest, blue and underlined under the pointer, and a left
 * click opens FURL. The mail label only composes FURL, anew after each setter, and leaves the
 * clicking to its base.
 */
#include "components/url_label.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include "platform/desktop/shell_open.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

}  // namespace

TCustomURLLabel::TCustomURLLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFont(QFont("Tahoma", 8));
  SetHoverLook(false);
}

// The constructor also calls this with false, so Release runs before any Hold.
void TCustomURLLabel::SetHoverLook(bool on) {
  QFont look = font();
  look.setUnderline(on);
  setFont(look);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, on ? kBlue : kNavy);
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
  // Qt sends the release to the label that was pressed even when the pointer has left it, so
  // dragging off cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  emit Clicked();
  // Read after Clicked, so a directly connected slot can still change what opens.
  if (!FURL.isEmpty()) CurrentShell().Open(FURL);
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
  // Empty parts keep their keys: address x alone gives mailto:x?cc=&Subject=.
  FURL = "mailto:" + FAddress + "?cc=" + FCopyTo + "&Subject=" + FSubject;
}
