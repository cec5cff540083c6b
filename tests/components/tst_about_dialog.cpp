// The about dialog: its content, its links, how it closes and where it opens.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/dlg_dic_about.h"
#include "components/url_label.h"
#include "shell_recorder.h"

// Builds a fresh about dialog in each test and finds its child widgets by object name, so those
// names are part of what the tests fix. Tests that click a link create a TShellRecorder before the
// dialog, so the target lands in the recorder and not on the desktop. Where a call blocks in an
// event loop of its own, the step that ends it is queued on a timer beforehand, since nothing
// after the call runs until it returns. The declaration lets Qt::Key travel through the QTest data
// table of the key test.
Q_DECLARE_METATYPE(Qt::Key)

class TestAboutDialog : public QObject {
  Q_OBJECT

 private slots:
  void showsNameVersionAndPicture();
  void linksTargetTheBuildAddresses();
  void mailLinkOpensThroughTheShell();
  void aLinkNoProgramOpensSaysSo();
  void creditsEachInstalledDictionary();
  void closesOnlyThroughButtonAndKeys();
  void keyClosesWithAccepted_data();
  void keyClosesWithAccepted();
  void opensCentredOverTheOwner_data();
  void opensCentredOverTheOwner();
};

void TestAboutDialog::showsNameVersionAndPicture() {
  TdlgDicAbout dialog(nullptr);
  QCOMPARE(dialog.windowTitle(), QString("About"));
  // 265 x 185 as designed, wider where a link needs it to show whole.
  QVERIFY(dialog.width() >= 265);
  QCOMPARE(dialog.height(), 185);
  auto* name = dialog.findChild<QLabel*>("lblAppName");
  QVERIFY(name);
  // The version is joined to the text by literal concatenation, so VEXA_VERSION has to be a string
  // literal.
  QCOMPARE(name->text(), QString("Vexa Dictionary " VEXA_VERSION));
  QVERIFY(name->font().bold());
  auto* picture = dialog.findChild<QLabel*>("imgDic");
  QVERIFY(picture);
  QCOMPARE(picture->pixmap().size(), QSize(48, 48));
  QVERIFY(picture->pixmap().hasAlphaChannel());
  // The object name doubles as the failure message, so a failing run tells which label is missing
  // or empty.
  for (const char* label : {"lblFree", "lblBuild", "lblAuthor", "lblEmail", "lblUrl"})
    QVERIFY2(
        dialog.findChild<QLabel*>(label) && !dialog.findChild<QLabel*>(label)->text().isEmpty(),
        label);
}

void TestAboutDialog::linksTargetTheBuildAddresses() {
  TdlgDicAbout dialog(nullptr);
  auto* mail = dialog.findChild<TEMailLabel*>("emlAddress");
  auto* web = dialog.findChild<TURLLabel*>("urlURL");
  QVERIFY(mail && web);
  // An empty copy address still leaves "cc=" in the target, and the space in the subject stays a
  // plain space.
  QCOMPARE(mail->Target(),
           QString("mailto:" VEXA_MAIL_ADDRESS "?cc=&Subject=Vexa Dictionary " VEXA_VERSION));
  QCOMPARE(mail->CopyTo(), QString());
  QCOMPARE(web->Target(), QString(VEXA_WEB_ADDRESS));
  // Both whole on screen, inside the dialog.
  QCOMPARE(mail->text(), QString(VEXA_MAIL_ADDRESS));
  QCOMPARE(web->text(), QString(VEXA_WEB_ADDRESS));
  // The two pointers have different types, and a braced list in a range-for needs a single one,
  // hence the casts to QLabel*.
  for (const QLabel* link : {static_cast<QLabel*>(mail), static_cast<QLabel*>(web)}) {
    QVERIFY(link->width() >= link->fontMetrics().horizontalAdvance(link->text()));
    // Maps the label's right edge into dialog coordinates: a label at x 20 that is 200 wide ends
    // at 220, which must not exceed the dialog's width.
    QVERIFY(link->mapTo(&dialog, QPoint(link->width(), 0)).x() <= dialog.width());
  }
}

void TestAboutDialog::aLinkNoProgramOpensSaysSo() {
  TShellRecorder shell;
  // Open() still records the target but answers false, which is what makes the dialog report a
  // failure.
  shell.opens = false;
  TdlgDicAbout dialog(nullptr);
  dialog.show();
  auto* web = dialog.findChild<TURLLabel*>("urlURL");
  QString told;
  // Has to be queued before the click: told is checked as soon as the click returns, so the lambda
  // must run inside it, from the message box's event loop.
  QTimer::singleShot(0, &dialog, [&] {
    auto* box = dialog.findChild<QMessageBox*>("msgLinkFailed");
    // Without a box told stays empty and the check after the click fails, instead of a null
    // pointer being followed here.
    if (!box) return;
    told = box->text();
    box->accept();
  });
  QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(3, 3));
  QVERIFY2(told.contains(QString(VEXA_WEB_ADDRESS)), qPrintable(told));
  // The user can still paste the address by hand when no program opens it.
  QCOMPARE(QGuiApplication::clipboard()->text(), QString(VEXA_WEB_ADDRESS));
}

void TestAboutDialog::creditsEachInstalledDictionary() {
  QTemporaryDir folder;  // the tables' folder is the current folder
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder.path());
  QFile sources(QStringLiteral("sources.txt"));
  QVERIFY(sources.open(QIODevice::WriteOnly));
  sources.write("FreeDict English-Romanian dictionary, GNU GPL 2 or later\nSecond, CC-BY\n");
  sources.close();
  {
    TdlgDicAbout dialog(nullptr);
    auto* credits = dialog.findChild<QLabel*>("lblCredits");
    QVERIFY(credits);
    QVERIFY(
        credits->text().contains(QStringLiteral("FreeDict English-Romanian dictionary, GNU GPL")));
    QVERIFY(credits->text().contains(QStringLiteral("Second, CC-BY")));
    // 185 is the height showsNameVersionAndPicture() expects; the credits have to add to it rather
    // than squeeze the other labels.
    QVERIFY(dialog.height() > 185);
    const auto* ok = dialog.findChild<QPushButton*>("btnOk");
    // QRect::bottom() is the last row inside the rectangle, so a greater top means the two share
    // no row.
    QVERIFY(ok->geometry().top() > credits->geometry().bottom());
  }
  QDir::setCurrent(before);
}

void TestAboutDialog::mailLinkOpensThroughTheShell() {
  TShellRecorder shell;
  TdlgDicAbout dialog(nullptr);
  dialog.show();
  auto* mail = dialog.findChild<TEMailLabel*>("emlAddress");
  QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(3, 3));
  // Comparing the whole list also proves that one click opens the target once.
  QCOMPARE(shell.opened, QStringList{mail->Target()});
}

void TestAboutDialog::closesOnlyThroughButtonAndKeys() {
  TdlgDicAbout dialog(nullptr);
  QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  auto* ok = dialog.findChild<QPushButton*>("btnOk");
  QVERIFY(ok);
  QCOMPARE(ok->text(), QString("&Ok"));
  QVERIFY(ok->isDefault());
}

void TestAboutDialog::keyClosesWithAccepted_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::newRow("Enter") << Qt::Key_Return;
  QTest::newRow("keypad Enter") << Qt::Key_Enter;
  QTest::newRow("Escape") << Qt::Key_Escape;
}

void TestAboutDialog::keyClosesWithAccepted() {
  QFETCH(Qt::Key, key);
  QWidget owner;
  owner.show();
  TdlgDicAbout dialog(&owner);
  // Fires once exec() runs its event loop, when the dialog is up and has given out its focus.
  QTimer::singleShot(0, &dialog, [&dialog, key] {
    // QWidget::focusWidget() answers even when the window is not the active one, so the test does
    // not depend on a window manager.
    QWidget* focus = dialog.focusWidget();
    QCOMPARE(focus ? focus->objectName() : QString(), QString("btnOk"));
    QTest::keyClick(focus, key);
  });
  QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });  // a failing key must not hang
  // Escape must give Accepted too, although a plain QDialog rejects on it. After the emergency
  // done(-1) the result is -1 and this compare fails.
  QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void TestAboutDialog::opensCentredOverTheOwner_data() {
  QTest::addColumn<QRect>("ownerPlace");
  QTest::newRow("top left") << QRect(10, 20, 500, 400);
  QTest::newRow("further right") << QRect(300, 150, 640, 480);
}

void TestAboutDialog::opensCentredOverTheOwner() {
  QFETCH(QRect, ownerPlace);
  QWidget owner;
  owner.setGeometry(ownerPlace);
  owner.show();
  TdlgDicAbout dialog(&owner);
  dialog.show();
  QPoint offset = dialog.geometry().center() - owner.geometry().center();
  // Centres are rounded to whole pixels, so one pixel of difference is allowed. The length adds
  // both axes: an offset of 1,0 passes, 1,1 makes 2 and fails.
  QVERIFY2(offset.manhattanLength() <= 1,
           qPrintable(QString("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
