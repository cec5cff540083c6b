/*
 * Wraps a list of picture files in a QIcon whose custom engine postpones building the real icon.
 * Drawing, pixmap and adding calls all pass through Loaded(), which fills loaded_ once from files_
 * and returns the same icon from then on. The size listing and the null test are answered from
 * files_, so neither of them triggers the load.
 */
#include "platform/desktop/deferred_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>
#include <utility>

namespace {

// Answers what it can from the list of files; everything else is asked of an icon built
// from the files at the first need.
class TDeferredIconEngine final : public QIconEngine {
 public:
  explicit TDeferredIconEngine(std::vector<TIconFile> files) : files_(std::move(files)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Loaded().pixmap(size, 1.0, mode, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Loaded().actualSize(size, mode, state);
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    // Once loaded_ exists it may hold pictures added through addPixmap or addFile, which files_
    // does not know, so the list stops answering.
    if (loaded_) return loaded_->availableSizes(mode, state);
    QList<QSize> sizes;
    if (mode == QIcon::Normal && state == QIcon::Off)
      for (const TIconFile& file : files_) sizes.append(file.size);
    return sizes;
  }

  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Loaded().addPixmap(pixmap, mode, state);
  }

  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
               QIcon::State state) override {
    Loaded().addFile(fileName, size, mode, state);
  }

  QString key() const override { return QStringLiteral("TDeferredIconEngine"); }

  QIconEngine* clone() const override {
    auto* copy = new TDeferredIconEngine(files_);  // owned by the QIcon that asked
    copy->loaded_ = loaded_;
    return copy;
  }

  bool isNull() override { return files_.empty(); }

 private:
  // Adds the files in list order with QIcon's default mode and state, Normal and Off, which is why
  // availableSizes lists sizes for that pair alone before loading.
  QIcon& Loaded() {
    if (!loaded_) {
      loaded_.emplace();
      for (const TIconFile& file : files_) loaded_->addFile(file.path);
    }
    return *loaded_;
  }

  std::vector<TIconFile> files_;
  std::optional<QIcon> loaded_;
};

}  // namespace

QIcon DeferredFileIcon(std::vector<TIconFile> files) {
  return QIcon(new TDeferredIconEngine(std::move(files)));  // the icon owns its engine
}
