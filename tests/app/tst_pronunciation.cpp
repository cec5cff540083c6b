// Pronunciation: the speaker button on the article pane and F8 speak the shown headword in
// its language, the popup's button its entry's; where nothing can be spoken the buttons
// stay hidden. A recorder stands in for the speech library.
#include <QApplication>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app/frm_word_popup.h"
#include "tests/components/speech_recorder.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

namespace {

using TSaid = std::vector<std::pair<std::string, TSpeechLanguage>>;

}  // namespace

class TestPronunciation : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void theButtonAndF8SpeakTheHeadwordInItsLanguage() {
    TSpeechRecorder speech;
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    auto* button = w.Control<QToolButton>("btnSpeak");
    QTRY_VERIFY(button->isVisible());  // known after the first paint
    w.Box()->setFocus();
    w.Box()->setText(QStringLiteral("ţa"));  // the table holds ţară with the cedilla
    button->click();
    w.EnRo()->click();
    w.Box()->setText(QStringLiteral("hou"));
    QTest::keyClick(w.Box(), Qt::Key_F8);
    QCOMPARE(speech.said,
             (TSaid{{"țară", TSpeechLanguage::Romanian}, {"house", TSpeechLanguage::English}}));
  }

  // The button stays clear of the pane's scroll bar, which comes with a long article.
  void theButtonNeverLiesUnderTheScrollBar() {
    TSpeechRecorder speech;
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.ShowActive());
    auto* button = w.Control<QToolButton>("btnSpeak");
    QTRY_VERIFY(button->isVisible());
    auto* pane = w.Control<QTextEdit>("memArticol");
    pane->setPlainText(QString("line\n").repeated(200));
    QScrollBar* bar = pane->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    const QRect barRect(bar->mapTo(pane, QPoint(0, 0)), bar->size());
    QVERIFY2(!button->geometry().intersects(barRect),
             qPrintable(QStringLiteral("button %1,%2 %3x%4; bar at x %5")
                            .arg(button->x()).arg(button->y()).arg(button->width())
                            .arg(button->height()).arg(barRect.x())));
  }

  void withoutSpeechTheButtonStaysHidden() {
    TSpeechRecorder speech;
    speech.available = false;
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QTest::qWait(50);  // past the first paint
    QVERIFY(!w.Control<QToolButton>("btnSpeak")->isVisible());
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("house")));
    QVERIFY(!WordPopupWindow()->findChild<QToolButton*>("btnSpeak")->isVisible());
  }

  void thePopupSpeaksItsEntry() {
    TSpeechRecorder speech;
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QVERIFY(w.form->PopUpEntryFor(QStringLiteral("casă")));
    auto* button = WordPopupWindow()->findChild<QToolButton*>("btnSpeak");
    QVERIFY(button->isVisible());
    button->click();
    QCOMPARE(speech.said, (TSaid{{"casă", TSpeechLanguage::Romanian}}));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestPronunciation)
#include "tst_pronunciation.moc"
