/*
 * Swaps a minimised window for a tray icon and back, driven by the owner's window-state events.
 * Minimising queues the hiding and, in tmOnMinimize mode, adds the icon; un-minimising or the
 * chosen click runs RestoreApplication, which brings the window forward before it drops that icon.
 * FMinimized links the two paths: the queued hiding, SetHideWhenMinimized and SetTrayMode read it
 * to learn whether the window is still down.
 */
#include "components/dc_min_tray.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QStyle>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include "platform/desktop/window_front.h"

namespace {

constexpr int kMaxTipLength = 63;

// The application's icon; a stock one when the program set none, so the icon
// that brings the window back is never blank.
QIcon IconFor(const QWidget* owner) {
  QIcon icon = owner ? owner->windowIcon() : QApplication::windowIcon();
  return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DesktopIcon) : icon;
}

}  // namespace

QString TrayTip(const QString& text) {
  QString tip = text.left(kMaxTipLength);
  // A cut through a pair would leave a lone high surrogate: 62 letters and a two-unit emoji make
  // 64 units, cut to 63, then chopped to 62.
  if (tip.size() == kMaxTipLength && tip.back().isHighSurrogate()) tip.chop(1);
  return tip;
}

TDCMinTray::TDCMinTray(QWidget* owner, std::unique_ptr<ITrayIcon> icon)
    : QObject(owner), FOwner(owner), FIcon(icon ? std::move(icon) : MakeDesktopTrayIcon()) {
  FIcon->OnClick = [this](TTrayClick click) { Clicked(click); };
  if (!owner || !owner->isWindow()) return;
  owner->installEventFilter(this);
  FHooked = true;
  // The owner emits destroyed before it deletes its children, this object among them, so the icon
  // goes first and the destructor finds nothing left to undo.
  connect(owner, &QObject::destroyed, this, [this] {
    RemoveIcon();
    FHooked = false;
  });
}

TDCMinTray::~TDCMinTray() {
  RemoveIcon();
  Unhook();
}

void TDCMinTray::Unhook() {
  if (FHooked && FOwner) FOwner->removeEventFilter(this);
  FHooked = false;
}

bool TDCMinTray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FOwner && event->type() == QEvent::WindowStateChange) {
    // Only a change of the minimised bit counts; maximising a normal window leaves was and is
    // equal.
    bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    bool is = FOwner->windowState() & Qt::WindowMinimized;
    if (is && !was) WindowMinimized();
    if (was && !is) RestoreApplication();
  }
  // The window still handles the event itself.
  return false;
}

bool TDCMinTray::MayHide() const { return FIcon->Available(); }

void TDCMinTray::ShowOwner(bool show) {
  if (FOwner) FOwner->setVisible(show);
}

void TDCMinTray::WindowMinimized() {
  // Queued: whoever minimised the window may still show it after this event.
  QMetaObject::invokeMethod(this, &TDCMinTray::HideMinimizedOwner, Qt::QueuedConnection);
  FMinimized = true;
  if (FTrayMode == tmOnMinimize) AddIcon();
}

void TDCMinTray::HideMinimizedOwner() {
  // Checked anew, because the window may have been restored while this call was queued.
  if (FMinimized && FHideWhenMinimized && MayHide()) ShowOwner(false);
}

void TDCMinTray::RestoreApplication() {
  if (FRestoring) return;  // un-minimising below reports back through eventFilter
  FRestoring = true;
  if (FOwner) BringToFront(*FOwner);
  FRestoring = false;
  FMinimized = false;
  if (FTrayMode == tmOnMinimize) RemoveIcon();
}

void TDCMinTray::Clicked(TTrayClick click) {
  switch (click) {
    case TTrayClick::LeftUp:
      if (FRestoreMode == rmClick) RestoreApplication();
      break;
    case TTrayClick::LeftDoubleClick:
      if (FRestoreMode == rmDblClick) RestoreApplication();
      break;
    case TTrayClick::RightUp:
      if (FPopupMenu) PopUp(*FPopupMenu);
      break;
  }
}

void TDCMinTray::PopUp(QMenu& menu) {
  QPoint at = FIcon->CursorPos();
  if (FOwner) FOwner->activateWindow();
  FIcon->Popup(menu, at);
}

void TDCMinTray::AddIcon() {
  QString tip = FHint.isEmpty() ? QGuiApplication::applicationDisplayName() : FHint;
  FIcon->Add(IconFor(FOwner), TrayTip(tip));
  FIconAdded = true;
}

void TDCMinTray::RemoveIcon() {
  if (!FIconAdded) return;
  FIcon->Remove();
  FIconAdded = false;
}

QMenu* TDCMinTray::PopupMenu() const { return FPopupMenu; }

void TDCMinTray::SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

void TDCMinTray::SetHideWhenMinimized(bool value) {
  if (value == FHideWhenMinimized) return;
  FHideWhenMinimized = value;
  // Takes effect at once on a window already minimised: it is hidden only if that is wanted and
  // allowed, else shown.
  if (FMinimized) ShowOwner(!value || !MayHide());
}

void TDCMinTray::SetHint(const QString& value) {
  if (value == FHint) return;
  FHint = value;
  if (FIconAdded) FIcon->SetTip(TrayTip(FHint));
}

void TDCMinTray::SetTrayMode(TDCTrayMode mode) {
  if (mode == FTrayMode) return;
  FTrayMode = mode;
  // Leaving tmAlways while minimised keeps the icon, which stands for the window until
  // RestoreApplication removes it.
  if (mode == tmAlways) AddIcon();
  else if (!FMinimized) RemoveIcon();
}
