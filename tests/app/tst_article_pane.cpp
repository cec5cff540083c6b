// The article pane below the grid: it shows the selected entry (headword in bold, then
// its whole article from the article column; the translation where the table has no
// article column, the article is blank or its memo file is missing), follows every move
// of the selection, holds selectable and copyable text, and keeps its share between runs.
#include <QClipboard>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "app/article_text.h"
#include "app/article_view.h"
#include "app/frm_word_popup.h"
#include "tests/components/shell_recorder.h"
#include "tests/ui/offscreen_main.h"
#include "window_fixture.h"

class TestArticlePane : public QObject {
  Q_OBJECT

  static QTextEdit* Pane(const WindowUnderTest& w) { return w.Control<QTextEdit>("memArticol"); }
  // The pane's text: headword, then one line per article line.
  static QString PaneText(const WindowUnderTest& w) { return Pane(w)->toPlainText(); }
  static QString Expected(const WindowUnderTest& w) {
    return w.SelectedHeadword() + QLatin1Char('\n') + w.SelectedTranslation();
  }
  // The pane's text for the selected row of ArticleRoEnEntries: the headword, then the
  // article's lines (the translation for a blank article).
  static QString ExpectedArticle(const WindowUnderTest& w) {
    for (const TArticleEntry& entry : ArticleRoEnEntries())
      if (entry.headword == w.SelectedHeadword())
        return entry.headword + QLatin1Char('\n') +
               (entry.article.isEmpty() ? entry.translation
                                        : ArticleLines(entry.article).join(QLatin1Char('\n')));
    return QStringLiteral("(not an entry: %1)").arg(w.SelectedHeadword());
  }

 private slots:
  void initTestCase() { SetUpApplicationTitle(); }
  void init() { QFile::remove(SettingsFile()); }

  void articleLines_data() {
    QTest::addColumn<QString>("article");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << "house" << QStringList{"house"};
    QTest::newRow("senses on lines of their own") << "1. a alerga\n2. a conduce\r\n"
                                                  << QStringList{"1. a alerga", "2. a conduce"};
    QTest::newRow("blank lines inside kept, around left out") << "\nrun\n\nalerga\n\n"
                                                              << QStringList{"run", "", "alerga"};
    QTest::newRow("no article") << "" << QStringList{};
  }
  void articleLines() {
    QFETCH(QString, article);
    QFETCH(QStringList, lines);
    QCOMPARE(ArticleLines(article), lines);
  }

  void markupCharactersAreShownAsText() {
    TableFolder tables(false, false);
    QVERIFY(WriteEnRo(tables.Path(), {{"<b>", "a & b <i>x</i>"}, {"zz", "z"}}) == tblOk);
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("<"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("<b>\na & b <i>x</i>"));
  }

  void twoColumnTableShowsTheTranslationOfTheSelectedRow() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    QVERIFY(Pane(w));
    QVERIFY(Pane(w)->textInteractionFlags() & Qt::TextSelectableByMouse);
    w.Type(QStringLiteral("cas"));
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    QCOMPARE(PaneText(w), QStringLiteral("casă\nhouse"));
    QVERIFY(
        Pane(w)->document()->toHtml().contains(QLatin1String("font-weight:700")));  // bold headword
  }

  void paneFollowsEveryMoveOfTheSelection() {
    TableFolder tables;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("ab"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("abac\nabacus"));
    QTest::keyClick(w.Box(), Qt::Key_Down);  // browse key with the caret in the box
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("abandon"));
    QCOMPARE(PaneText(w), Expected(w));
    QTest::keyClick(w.Box(), Qt::Key_PageDown);
    QCOMPARE(PaneText(w), Expected(w));
    QTest::keyClick(w.Box(), Qt::Key_Up);
    QCOMPARE(PaneText(w), Expected(w));
    QWheelEvent wheel(QPointF(20, 20), w.Grid()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const QString beforeWheel = PaneText(w);
    QApplication::sendEvent(w.Grid()->viewport(), &wheel);
    QTRY_VERIFY(PaneText(w) != beforeWheel);
    QCOMPARE(PaneText(w), Expected(w));
    // A click on another row.
    const int rowHeight = w.Grid()->fontMetrics().height() + 3;
    const int row = w.Grid()->SelectedRow() == 2 ? 3 : 2;
    const QString beforeClick = PaneText(w);
    QTest::mouseClick(w.Grid()->viewport(), Qt::LeftButton, {},
                      QPoint(20, row * rowHeight + rowHeight / 2));
    QTRY_VERIFY(PaneText(w) != beforeClick);
    QCOMPARE(PaneText(w), Expected(w));
    // The scroll bar's thumb dragged to the end.
    QScrollBar* bar = w.Grid()->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("\u0163ar\u0103"));  // the last: ţară
    // The pane writes ț with the comma below, whatever the table stores.
    QCOMPARE(PaneText(w), QStringLiteral("\u021bar\u0103\ncountry"));
    w.RoEn()->setChecked(false);
    w.EnRo()->setChecked(true);  // the other direction: its own entry
    QTRY_COMPARE(PaneText(w), Expected(w));
    QVERIFY(w.FirstTitle() == QLatin1String("English"));
  }

  void articleTableShowsTheWholeArticleOfTheSelectedRow() {
    TableFolder tables(false, true);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("acq"));
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("acquet"));
    const QString expected = QStringLiteral(
        "acquet\nacqu\u00eat /a.k\u025b/ n.m.\n1. bien acquis pendant le mariage\n"
        "2. \u0153uvre commune");
    QCOMPARE(PaneText(w), expected);
    QVERIFY(Pane(w)->document()->toHtml().contains(QLatin1String("font-weight:700")));
    QCOMPARE(Pane(w)->document()->blockCount(), 4);  // headword, then a line each
    // The grid keeps its two columns; the short translation stays in the second.
    QCOMPARE(w.Grid()->ColumnCount(), 2);
    QCOMPARE(w.SelectedTranslation(), QStringLiteral("acquisition"));
    // Selectable and copyable.
    QVERIFY(Pane(w)->textInteractionFlags() & Qt::TextSelectableByMouse);
    Pane(w)->selectAll();
    Pane(w)->copy();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), expected);
    // Blocks of the article stay apart by their blank line.
    w.Box()->clear();
    w.Type(QStringLiteral("cas"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("casă\nCasă\n1. house /ha\u028as/\n2. home\n\n"
                                             "casă\nhousehold"));
  }

  void articlePaneFollowsEveryMoveOfTheSelection() {
    TableFolder tables(false, true);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("m01"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("m010\narticle of m010\nits second line"));
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("m011"));
    QCOMPARE(PaneText(w), ExpectedArticle(w));
    QTest::keyClick(w.Box(), Qt::Key_PageDown);
    QCOMPARE(PaneText(w), ExpectedArticle(w));
    QVERIFY(w.SelectedHeadword() != QLatin1String("m011"));
    QWheelEvent wheel(QPointF(20, 20), w.Grid()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const QString beforeWheel = PaneText(w);
    QApplication::sendEvent(w.Grid()->viewport(), &wheel);
    QTRY_VERIFY(PaneText(w) != beforeWheel);
    QCOMPARE(PaneText(w), ExpectedArticle(w));
    QScrollBar* bar = w.Grid()->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum());
    bar->setSliderDown(false);
    QTRY_COMPARE(w.SelectedHeadword(),
                 QStringLiteral("zi"));  // the last, its article in the record
    QCOMPARE(PaneText(w), QStringLiteral("zi\nday"));
    w.Box()->clear();
    w.Type(QStringLiteral("ce"));  // a blank article: the translation
    QTRY_COMPARE(PaneText(w), QStringLiteral("ceas\nclock"));
    w.RoEn()->setChecked(false);
    w.EnRo()->setChecked(true);  // the other direction has two columns: its translation
    QTRY_COMPARE(PaneText(w), Expected(w));
  }

  // While the list moves fast the pane shows none of the entries passed, and ends on the
  // entry the list settles on: a browse key held down (its first press is shown) at the
  // key's release, or, when no release comes, once the list stands still; the scroll-bar
  // thumb where it is let go.
  void paneShowsTheEntryTheListSettlesOn_data() {
    QTest::addColumn<QString>("move");
    QTest::newRow("key held, released") << "key released";
    QTest::newRow("key held, release missed") << "key";
    QTest::newRow("thumb dragged") << "thumb";
  }
  void paneShowsTheEntryTheListSettlesOn() {
    QFETCH(QString, move);
    TableFolder tables(false, true);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("m01"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("m010\narticle of m010\nits second line"));
    const auto send = [&](QEvent::Type type, bool repeat) {
      QKeyEvent key(type, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
      QApplication::sendEvent(w.Box(), &key);
    };
    QScrollBar* bar = w.Grid()->verticalScrollBar();
    if (move.startsWith(QLatin1String("key"))) {
      send(QEvent::KeyPress, false);
      QCOMPARE(PaneText(w), ExpectedArticle(w));  // m011
    }
    const QSignalSpy changes(Pane(w), &QTextEdit::textChanged);
    if (move == QLatin1String("thumb")) {
      bar->setSliderDown(true);
      for (int at = bar->maximum(); at >= bar->maximum() / 2; --at) bar->setSliderPosition(at);
    } else {
      for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
      }
      QCOMPARE(w.SelectedHeadword(), QStringLiteral("m016"));
    }
    QCOMPARE(changes.count(), 0);
    if (move == QLatin1String("thumb")) bar->setSliderDown(false);
    if (move == QLatin1String("key released")) send(QEvent::KeyRelease, false);
    QTRY_VERIFY(changes.count() > 0);
    QCOMPARE(PaneText(w), ExpectedArticle(w));
    QVERIFY(w.SelectedHeadword() != QLatin1String("m011"));
  }

  void missingMemoFileShowsTheTranslation() {
    TableFolder tables(false, true);
    QVERIFY(WriteArticleRoEn(tables.Path()));
    QVERIFY(QFile::remove(QDir(tables.Path()).filePath(QStringLiteral("re.MB"))));
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("acq"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("acquet\nacquisition"));
    QTest::keyClick(w.Box(), Qt::Key_Down);
    QTRY_COMPARE(PaneText(w), QStringLiteral("cas\u0103\nhouse; home"));
    w.Box()->clear();
    w.Type(QStringLiteral("z"));  // an article kept in the record reads without the memo file
    QTRY_COMPARE(PaneText(w), QStringLiteral("zi\nday"));
  }

  // A formatted article: shown formatted, its cross-references and web links followed.
  void formattedArticleShowsLinksAndFollowsThem() {
    TableFolder tables(false, true);
    const TArticleEntries entries = {
        {"casă", "house",
         QStringLiteral("<!--vexa-rich--><b>house</b>, see <a href=\"word:zi\">zi</a> or "
                        "<a href=\"https://example.org/\">the web</a>")},
        {"ceas", "clock", QString()},
        {"zi", "day", QStringLiteral("<!--vexa-rich--><i>day</i>")}};
    QVERIFY(WriteArticleTable(tables.Path(), "re", "ROMANA", 64, "ENGLEZA", 75, entries) == tblOk);
    TShellRecorder shell;
    WindowUnderTest w(tables.Path());
    QVERIFY(w.Show());
    w.Type(QStringLiteral("cas"));
    const QString shown = QStringLiteral("casă\nhouse, see zi or the web");
    QTRY_COMPARE(PaneText(w), shown);
    QVERIFY(Pane(w)->document()->toHtml().contains(QLatin1String("font-weight:700")));
    // Where a text of the pane is drawn, in its viewport.
    auto placeOf = [&](const QString& text) {
      const QTextCursor found = Pane(w)->document()->find(text);
      QTextCursor inside(Pane(w)->document());
      inside.setPosition(found.selectionStart() + 1);
      return Pane(w)->cursorRect(inside).center();
    };
    // Ctrl+C: the plain text and the HTML flavour.
    Pane(w)->selectAll();
    Pane(w)->copy();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), shown);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasHtml());
    // A web link opens in the browser only when clicked.
    QVERIFY(shell.opened.isEmpty());
    QTest::mouseClick(Pane(w)->viewport(), Qt::LeftButton, {}, placeOf(QStringLiteral("the web")));
    QTRY_COMPARE(shell.opened, QStringList{QStringLiteral("https://example.org/")});
    // A middle click shows the word in the popup; the list stays.
    QTest::mouseClick(Pane(w)->viewport(), Qt::MiddleButton, {}, placeOf(QStringLiteral("zi")));
    TfrmWordPopup* popup = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrmWordPopup*>(widget)) popup = p;
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    auto* popupArticle = popup->findChild<QTextEdit*>(QStringLiteral("txtArticle"));
    QCOMPARE(popupArticle->toPlainText(), QStringLiteral("day"));
    QVERIFY(popupArticle->document()->toHtml().contains(QLatin1String("font-style:italic")));
    QCOMPARE(w.SelectedHeadword(), QStringLiteral("casă"));
    popup->hide();
    // A click looks the word up as if typed.
    QTest::mouseClick(Pane(w)->viewport(), Qt::LeftButton, {}, placeOf(QStringLiteral("zi")));
    QTRY_COMPARE(w.Box()->text(), QStringLiteral("zi"));
    QTRY_COMPARE(w.SelectedHeadword(), QStringLiteral("zi"));
    QTRY_COMPARE(PaneText(w), QStringLiteral("zi\nday"));
    QCOMPARE(shell.opened.size(), 1);
    // Nothing is ever loaded.
    auto* view = qobject_cast<TArticleView*>(Pane(w));
    QVERIFY(view);
    QVERIFY(!view->loadResource(QTextDocument::ImageResource,
                                QUrl(QStringLiteral("file:///etc/hostname")))
                 .isValid());
    QVERIFY(!view->loadResource(QTextDocument::StyleSheetResource,
                                QUrl(QStringLiteral("https://example.org/s.css")))
                 .isValid());
  }

  void paneShareIsKeptForTheNextStart() {
    TableFolder tables;
    {
      WindowUnderTest first(tables.Path());
      QVERIFY(first.Show());
      auto* splitter = first.Control<QSplitter>("splDictionar");
      QVERIFY(splitter);
      QCOMPARE(splitter->geometry(),
               QRect(8, 72, first.form->width() - 16, first.form->height() - 80));
      const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
      splitter->setSizes({total / 2, total - total / 2});
      first.Control<QToolButton>("btnClose")->click();
    }
    QVERIFY2(ReadSettings().contains(QLatin1String("ArticlePercent=50")),
             qPrintable(ReadSettings()));
    WindowUnderTest second(tables.Path());
    QVERIFY(second.Show());
    const QList<int> sizes = second.Control<QSplitter>("splDictionar")->sizes();
    QVERIFY2(qAbs(sizes.value(0) - sizes.value(1)) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(sizes.value(0)).arg(sizes.value(1))));
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestArticlePane)
#include "tst_article_pane.moc"
