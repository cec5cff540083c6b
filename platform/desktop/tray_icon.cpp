/*
 * Implements the tray interface on a QSystemTrayIcon that is created at the first Add and reused
 * by later ones. Activations reported by Qt are translated into TTrayClick values and handed to
 * OnClick.
 */
#include "platform/desktop/tray_icon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

class TDesktopTrayIcon final : public ITrayIcon {
 public:
  // The QPointer turns null when the application object has already deleted the icon, so this
  // never deletes it twice.
  ~TDesktopTrayIcon() override { delete icon_; }

  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  void Add(const QIcon& icon, const QString& tip) override {
    if (!icon_) {
      // Goes with the application object at the latest, which it must not outlive.
      icon_ = new QSystemTrayIcon(QCoreApplication::instance());
      QObject::connect(icon_, &QSystemTrayIcon::activated,
                       [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    icon_->show();
  }

  void SetTip(const QString& tip) override {
    if (icon_) icon_->setToolTip(tip);
  }

  // Hidden, not destroyed: a click on the icon that removes it is still being handled by it.
  void Remove() override {
    if (icon_) icon_->hide();
  }

  QPoint CursorPos() const override { return QCursor::pos(); }

  // popup returns without waiting for a choice, so the menu must outlive this call.
  void Popup(QMenu& menu, const QPoint& at) override { menu.popup(at); }

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason) {
    // An empty std::function would throw when called.
    if (!OnClick) return;
    switch (reason) {
      case QSystemTrayIcon::Trigger:
        OnClick(TTrayClick::LeftUp);
        break;
      case QSystemTrayIcon::DoubleClick:
        OnClick(TTrayClick::LeftDoubleClick);
        break;
      case QSystemTrayIcon::Context:
        OnClick(TTrayClick::RightUp);
        break;
      // Other reasons, such as a middle click, are dropped.
      default:
        break;
    }
  }

  QPointer<QSystemTrayIcon> icon_;
};

}  // namespace

std::unique_ptr<ITrayIcon> MakeDesktopTrayIcon() { return std::make_unique<TDesktopTrayIcon>(); }
