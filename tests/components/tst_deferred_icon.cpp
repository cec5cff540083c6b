// An icon from picture files whose pictures are read at the first use: sizes listed from
// the list, pictures read from the files as they are at the first use, and from then on
// the same pictures as an icon built with QIcon::addFile.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/desktop/deferred_icon.h"

namespace {

// A picture of side size filled with colour, a corner of another, written as PNG to path.
bool WritePicture(const QString& path, int size, QColor colour) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.fillRect(0, 0, size / 3, size / 3, QColor(0, 0, 0, 128));
  painter.end();
  return image.save(path, "PNG");
}

QImage Argb(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestDeferredIcon : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    files_.clear();
    for (const int size : {16, 48, 128}) {
      const QString path = folder_.filePath(QStringLiteral("%1.png").arg(size));
      QVERIFY(WritePicture(path, size, Qt::darkGreen));
      files_.push_back({path, QSize(size, size)});
    }
  }

  void listsItsSizesWithoutReading() {
    std::vector<TIconFile> missing = files_;
    for (TIconFile& file : missing) file.path += QStringLiteral(".absent");
    const QIcon icon = DeferredFileIcon(missing);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {48, 48}, {128, 128}}));
    QVERIFY(icon.availableSizes(QIcon::Disabled).isEmpty());  // listed at Normal mode only
  }

  void readsThePicturesAtTheFirstUse() {
    const QIcon icon = DeferredFileIcon(files_);
    QVERIFY(WritePicture(files_[1].path, 48, Qt::red));  // changed after the icon was made
    QCOMPARE(Argb(icon.pixmap(QSize(48, 48))).pixelColor(47, 47), QColor(Qt::red));
    QVERIFY(WritePicture(files_[1].path, 48, Qt::blue));  // read once, kept
    QCOMPARE(Argb(icon.pixmap(QSize(48, 48))).pixelColor(47, 47), QColor(Qt::red));
  }

  void givesWhatAnIconOfTheFilesGives_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("a listed size") << QSize(48, 48) << int(QIcon::Normal);
    QTest::newRow("smallest") << QSize(16, 16) << int(QIcon::Normal);
    QTest::newRow("between, scaled down") << QSize(100, 100) << int(QIcon::Normal);
    QTest::newRow("beyond the largest") << QSize(300, 300) << int(QIcon::Normal);
    QTest::newRow("not square") << QSize(64, 32) << int(QIcon::Normal);
    QTest::newRow("disabled") << QSize(48, 48) << int(QIcon::Disabled);
    QTest::newRow("selected") << QSize(128, 128) << int(QIcon::Selected);
  }
  void givesWhatAnIconOfTheFilesGives() {
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QIcon plain;
    for (const TIconFile& file : files_) plain.addFile(file.path);
    const QIcon deferred = DeferredFileIcon(files_);
    const auto iconMode = static_cast<QIcon::Mode>(mode);
    QCOMPARE(deferred.actualSize(size, iconMode), plain.actualSize(size, iconMode));
    QCOMPARE(Argb(deferred.pixmap(size, iconMode)), Argb(plain.pixmap(size, iconMode)));
    QCOMPARE(deferred.availableSizes(iconMode), plain.availableSizes(iconMode));

    QImage drawnDeferred(size, QImage::Format_ARGB32), drawnPlain(size, QImage::Format_ARGB32);
    for (auto [icon, image] : {std::pair{&deferred, &drawnDeferred}, {&plain, &drawnPlain}}) {
      image->fill(Qt::transparent);
      QPainter painter(image);
      icon->paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, iconMode);
    }
    QCOMPARE(drawnDeferred, drawnPlain);
  }

  void aCopyKeepsThePictures() {
    const QIcon icon = DeferredFileIcon(files_);
    const QImage first = Argb(icon.pixmap(QSize(16, 16)));
    QIcon copy = icon;
    copy.detach();
    QVERIFY(QFile::remove(files_[0].path));
    QCOMPARE(Argb(copy.pixmap(QSize(16, 16))), first);
  }

  void withoutFilesIsNull() { QVERIFY(DeferredFileIcon({}).isNull()); }

 private:
  QTemporaryDir folder_;
  std::vector<TIconFile> files_;
};

QTEST_MAIN(TestDeferredIcon)
#include "tst_deferred_icon.moc"
