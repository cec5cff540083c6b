// Moves a minimised main window into the desktop's notification area: while
// minimised the window is hidden (no taskbar entry) and an icon stands for it;
// a click or double-click on the icon brings it back, a right click opens a
// menu. Where the desktop has no notification area the window is never
// hidden: it stays an ordinary minimised window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "platform/desktop/tray_icon.h"

class QMenu;
class QWidget;

enum TDCRestoreMode { rmClick, rmDblClick };
enum TDCTrayMode { tmOnMinimize, tmAlways };

class TDCMinTray : public QObject {
  Q_OBJECT

 public:
  // Watches owner (a top-level window) from now on. icon: the notification
  // area to use; the desktop's when null.
  explicit TDCMinTray(QWidget* owner, std::unique_ptr<ITrayIcon> icon = nullptr);
  ~TDCMinTray() override;

  bool HideWhenMinimized() const { return FHideWhenMinimized; }
  void SetHideWhenMinimized(bool value);
  // Tip of the icon, at most 63 characters; empty: the application's name is
  // used when the icon is added.
  QString Hint() const { return FHint; }
  void SetHint(const QString& value);
  // Opened on a right click on the icon; forgotten when the menu is destroyed.
  QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* menu);
  TDCRestoreMode RestoreMode() const { return FRestoreMode; }
  void SetRestoreMode(TDCRestoreMode mode) { FRestoreMode = mode; }
  TDCTrayMode TrayMode() const { return FTrayMode; }
  void SetTrayMode(TDCTrayMode mode);

  // Shows the window again, un-minimised and in front; removes the icon
  // unless TrayMode is tmAlways.
  void RestoreApplication();

  bool IconAdded() const { return FIconAdded; }
  bool Minimized() const { return FMinimized; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WindowMinimized();
  void HideMinimizedOwner();
  void Clicked(TTrayClick click);
  void PopUp(QMenu& menu);
  void ShowOwner(bool show);
  bool MayHide() const;
  void AddIcon();
  void RemoveIcon();
  void Unhook();

  QPointer<QWidget> FOwner;
  std::unique_ptr<ITrayIcon> FIcon;
  QPointer<QMenu> FPopupMenu;
  QString FHint;
  bool FHideWhenMinimized = true;
  TDCRestoreMode FRestoreMode = rmDblClick;
  TDCTrayMode FTrayMode = tmOnMinimize;
  bool FIconAdded = false;
  bool FMinimized = false;
  bool FHooked = false;
  bool FRestoring = false;
};

// The tip shown for text: at most 63 characters, a character pair never split.
QString TrayTip(const QString& text);
