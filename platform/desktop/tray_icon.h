// One icon in the desktop's notification area, behind an interface that tests
// can replace with a recorder.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

// What the user did with the icon.
enum class TTrayClick { LeftUp, LeftDoubleClick, RightUp };

class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  // Whether the desktop shows notification-area icons at all.
  virtual bool Available() const = 0;
  virtual void Add(const QIcon& icon, const QString& tip) = 0;
  virtual void SetTip(const QString& tip) = 0;
  virtual void Remove() = 0;
  virtual QPoint CursorPos() const = 0;
  virtual void Popup(QMenu& menu, const QPoint& at) = 0;

  // Called for every click on the icon; set by the icon's user.
  std::function<void(TTrayClick)> OnClick;
};

// An icon of the desktop's notification area (QSystemTrayIcon).
std::unique_ptr<ITrayIcon> MakeDesktopTrayIcon();
