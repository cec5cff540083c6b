// The link labels: targets, clicks, look and hover.
#include <QBitmap>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "components/url_label.h"
#include "shell_recorder.h"

namespace {

// The link's text colours on a light window: navy at rest, blue while the pointer is over it.
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Hands the event straight to the widget, so no real pointer is needed. sendEvent() returns after
// the widget has handled it, so the new look can be checked at once.
void Enter(QWidget& widget) {
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

// Asks for the role the label really draws its text with, as that may differ from the default one.
QColor TextColour(const QLabel& label) { return label.palette().color(label.foregroundRole()); }

}  // namespace

// Drives the labels with made-up mouse and hover events and watches three things: what reaches the
// shell, the label's font and colour, and the application-wide cursor.
class TestURLLabel : public QObject {
  Q_OBJECT

 private slots:
  void mailTargetIsBuiltFromItsParts_data();
  void mailTargetIsBuiltFromItsParts();
  void leftClickOpensTheTarget_data();
  void leftClickOpensTheTarget();
  void lookIsNavyTahoma();
  void aDarkThemeGetsItsOwnLinkColour();
  void hoverUnderlinesWithHandCursor();
  void labelGoneWhileHoveredGivesCursorBack();
  void ampersandShowsAsItself();
};

void TestURLLabel::mailTargetIsBuiltFromItsParts_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("copyTo");
  QTest::addColumn<QString>("subject");
  QTest::addColumn<QString>("target");
  // The keys for copy and subject stay in the target even when their values are empty.
  QTest::newRow("all empty") << ""
                             << ""
                             << ""
                             << "mailto:?cc=&Subject=";
  QTest::newRow("no copy") << "a@b.ro"
                           << ""
                           << "Vexa Dictionary " VEXA_VERSION
                           << "mailto:a@b.ro?cc=&Subject=Vexa Dictionary " VEXA_VERSION;
  QTest::newRow("all three, nothing escaped") << "a b@c"
                                              << "d&e@f"
                                              << "x?y"
                                              << "mailto:a b@c?cc=d&e@f&Subject=x?y";
}

void TestURLLabel::mailTargetIsBuiltFromItsParts() {
  QFETCH(QString, address);
  QFETCH(QString, copyTo);
  QFETCH(QString, subject);
  QFETCH(QString, target);
  TEMailLabel forward;
  forward.SetAddress(address);
  forward.SetCopyTo(copyTo);
  forward.SetSubject(subject);
  QCOMPARE(forward.Target(), target);
  // existing
  TEMailLabel backward;  // the order of setting does not matter
  backward.SetSubject(subject);
  backward.SetCopyTo(copyTo);
  backward.SetAddress(address);
  QCOMPARE(backward.Target(), target);
}

void TestURLLabel::leftClickOpensTheTarget_data() {
  QTest::addColumn<bool>("mail");
  QTest::addColumn<QString>("url");
  QTest::addColumn<Qt::MouseButton>("button");
  QTest::addColumn<QPoint>("releaseAt");
  QTest::addColumn<QStringList>("opened");
  const QPoint inside(5, 5);
  QTest::newRow("web link") << false << "https://example.org/x" << Qt::LeftButton << inside
                            << QStringList{"https://example.org/x"};
  QTest::newRow("web link, right button")
      << false << "https://example.org/x" << Qt::RightButton << inside << QStringList{};
  // The label is 100 wide, so x 500 lies well outside it: a press that is dragged off the label
  // does not count as a click.
  QTest::newRow("web link, released outside")
      << false << "https://example.org/x" << Qt::LeftButton << QPoint(500, 5) << QStringList{};
  // An empty web address leaves nothing to open, while the empty mail link below still has a
  // target, because its fixed parts are never empty.
  QTest::newRow("empty web link") << false << "" << Qt::LeftButton << inside << QStringList{};
  QTest::newRow("empty mail link")
      << true << "" << Qt::LeftButton << inside << QStringList{"mailto:?cc=&Subject="};
}

void TestURLLabel::leftClickOpensTheTarget() {
  QFETCH(bool, mail);
  QFETCH(QString, url);
  QFETCH(Qt::MouseButton, button);
  QFETCH(QPoint, releaseAt);
  QFETCH(QStringList, opened);
  // Made before the label and destroyed after it, so no click in this test can reach the desktop.
  TShellRecorder shell;
  std::unique_ptr<TCustomURLLabel> label;
  if (mail) {
    label = std::make_unique<TEMailLabel>();
  } else {
    // SetURL() is called through the derived type before the pointer moves into the common one.
    auto web = std::make_unique<TURLLabel>();
    web->SetURL(url);
    label = std::move(web);
  }
  label->setText("link");
  label->setGeometry(10, 10, 100, 20);
  label->show();
  QSignalSpy clicked(label.get(), &TCustomURLLabel::Clicked);
  // Press and release are sent apart so that they can fall on different points.
  QTest::mousePress(label.get(), button, {}, QPoint(5, 5));
  QTest::mouseRelease(label.get(), button, {}, releaseAt);
  QCOMPARE(shell.opened, opened);
  // Clicked follows the mouse and not the shell: the empty web link sends it once although nothing
  // is opened.
  QCOMPARE(clicked.size(), button == Qt::LeftButton && releaseAt == QPoint(5, 5) ? 1 : 0);
}

void TestURLLabel::lookIsNavyTahoma() {
  TURLLabel label;
  // QFont gives back the family asked for, so this holds on systems without Tahoma as well.
  QCOMPARE(label.font().family(), QString("Tahoma"));
  QCOMPARE(label.font().pointSize(), 8);
  QVERIFY(!label.font().underline() && !label.font().bold() && !label.font().italic());
  QCOMPARE(TextColour(label), kNavy);
}

// Navy on a dark window could not be read: the theme's link colour is taken, a light one
// where the theme gives a dark one.
void TestURLLabel::aDarkThemeGetsItsOwnLinkColour() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  // The lightness of a colour is the mean of its largest and smallest part: 193 for the first link
  // colour, 70 for the second.
  for (const QColor& themeLink : {QColor(138, 180, 248), QColor(0, 0, 140)}) {
    dark.setColor(QPalette::Link, themeLink);
    TURLLabel label;
    label.setPalette(dark);
    Enter(label);
    Leave(label);  // the look is renewed with the dark palette in place
    // The window's lightness is 30, so the text must be above 130. The theme's dark link colour at
    // 70 fails this, and the label has to find a lighter one.
    QVERIFY2(TextColour(label).lightness() - 30 > 100, qPrintable(TextColour(label).name()));
    // A link colour that is light already must be taken unchanged.
    if (themeLink.lightness() >= 128) QCOMPARE(TextColour(label), themeLink);
  }
}

void TestURLLabel::hoverUnderlinesWithHandCursor() {
  TURLLabel label;
  label.show();
  Enter(label);
  QVERIFY(label.font().underline());
  QCOMPARE(TextColour(label), kBlue);
  // An override cursor holds for the whole application, not just the label, so whatever sets it
  // has to take it back.
  const QCursor* cursor = QGuiApplication::overrideCursor();
  QVERIFY(cursor);
  QCOMPARE(cursor->shape(), Qt::BitmapCursor);
  // The point of the bitmap that does the clicking, five pixels in on the top row.
  QCOMPARE(cursor->hotSpot(), QPoint(5, 0));
  QCOMPARE(cursor->bitmap().size(), QSize(32, 32));
  QCOMPARE(cursor->bitmap().depth(), 1);

  Leave(label);
  QVERIFY(!label.font().underline());
  QCOMPARE(TextColour(label), kNavy);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestURLLabel::labelGoneWhileHoveredGivesCursorBack() {
  auto label = std::make_unique<TURLLabel>();
  label->show();
  Enter(*label);
  Enter(*label);  // entering twice needs one leave only
  QVERIFY(QGuiApplication::overrideCursor());
  // No leave event comes before the destruction, so the label itself has to give the cursor back.
  // Override cursors are stacked: had the second Enter() pushed another, a single restore would
  // leave one in place.
  label.reset();
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestURLLabel::ampersandShowsAsItself() {
  TURLLabel withAmpersand;
  withAmpersand.setText("Rock&Roll");
  TURLLabel without;
  without.setText("RockRoll");
  QCOMPARE(withAmpersand.textFormat(), Qt::PlainText);
  // Were the ampersand taken as a shortcut mark, it would not be drawn and both labels would be
  // equally wide.
  QVERIFY(withAmpersand.sizeHint().width() > without.sizeHint().width());
}

QTEST_MAIN(TestURLLabel)
#include "tst_url_label.moc"
