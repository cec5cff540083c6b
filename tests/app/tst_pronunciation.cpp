// Pronunciation: the speaker button on the article pane and F8 speak the shown headword in
// its language, the popup's button its entry's; where nothing can be spoken the buttons
// stay hidden. A recorder stands in for the speech library.
#include <QApplication>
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
