#include "platform/desktop/tray_icon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

class TDesktopTrayIcon final : public ITrayIcon {
 public:
  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  void Add(const QIcon& icon, const QString& tip) override {
    if (!icon_) {
      icon_ = std::make_unique<QSystemTrayIcon>();
      QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                       [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    icon_->show();
  }

  void SetTip(const QString& tip) override {
    if (icon_) icon_->setToolTip(tip);
  }

  void Remove() override { icon_.reset(); }

  QPoint CursorPos() const override { return QCursor::pos(); }

  void Popup(QMenu& menu, const QPoint& at) override { menu.popup(at); }

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason) {
    if (!OnClick) return;
    switch (reason) {
      case QSystemTrayIcon::Trigger: OnClick(TTrayClick::LeftUp); break;
      case QSystemTrayIcon::DoubleClick: OnClick(TTrayClick::LeftDoubleClick); break;
      case QSystemTrayIcon::Context: OnClick(TTrayClick::RightUp); break;
      default: break;
    }
  }

  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace

std::unique_ptr<ITrayIcon> MakeDesktopTrayIcon() { return std::make_unique<TDesktopTrayIcon>(); }
