// Labels that look and act like links: navy "Tahoma" 8 pt text, underlined
// and blue with a hand cursor while the pointer is over them; a left click
// opens the target with the desktop's default handler. "&" shows as itself.
#pragma once

#include <QLabel>
#include <QString>

#include "platform/desktop/hand_cursor.h"

class TCustomURLLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TCustomURLLabel(QWidget* parent = nullptr);

  // What a click opens; empty: a click opens nothing.
  QString Target() const { return FURL; }
  bool Hovered() const { return FCursor.IsHeld(); }

 signals:
  // Emitted on a left click, before the target is opened.
  void Clicked();
  // The click's target could not be opened: no program takes it on this desktop.
  void OpenFailed(const QString& target);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  QString FURL;

 private:
  void SetHoverLook(bool on);

  TAppHandCursor FCursor;  // gives the cursor back when the label goes away hovered
};

// A link whose target is set directly, e.g. a web address.
class TURLLabel : public TCustomURLLabel {
  Q_OBJECT

 public:
  using TCustomURLLabel::TCustomURLLabel;
  QString URL() const { return FURL; }
  void SetURL(const QString& url) { FURL = url; }
};

// A link that starts a mail: "mailto:" Address "?cc=" CopyTo "&Subject="
// Subject, every piece present and nothing escaped.
class TEMailLabel : public TCustomURLLabel {
  Q_OBJECT

 public:
  explicit TEMailLabel(QWidget* parent = nullptr);
  QString Address() const { return FAddress; }
  QString Subject() const { return FSubject; }
  QString CopyTo() const { return FCopyTo; }
  void SetAddress(const QString& value);
  void SetSubject(const QString& value);
  void SetCopyTo(const QString& value);

 private:
  void UpdateURL();

  QString FAddress;
  QString FSubject;
  QString FCopyTo;
};
