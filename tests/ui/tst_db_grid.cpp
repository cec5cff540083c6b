// The data-aware grid over an in-memory dataset: columns, buffer window, browse keys,
// wheel, mouse, scroll bar, column drags.
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "offscreen_main.h"
#include "paint_recorder.h"
#include "platform/db/data_source.h"
#include "platform/ui/db_grid.h"
#include "tests/dataset/memory_dataset.h"

namespace {

// Row i holds the text w followed by 100000 + i, and the number i, so row 1 is w100001 with 1. The
// number equals the record number, which lets a test read the N column to learn which record a
// grid row shows.
std::vector<TMemoryDataSet::TRow> NumberedRows(int count) {
  std::vector<TMemoryDataSet::TRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back({"w" + std::to_string(100000 + i), i});
  return rows;
}

// A shown grid of a fixed size over a dataset of numbered rows.
struct GridFixture {
  // The fields get their labels and width before the dataset opens, and the grid is sized before
  // it is shown. The dataset is left on record 1, the position the tests count from.
  explicit GridFixture(int rows) : data(NumberedRows(rows)) {
    TField& word = data.CreatePersistentField("WORD", ftString, 20);
    word.SetDisplayLabel("Headword");
    word.SetDisplayWidth(12);
    data.CreatePersistentField("N", ftInteger).SetDisplayLabel("Number");
    data.Open();
    source.SetDataSet(&data);
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    grid.show();
  }
  // Detaches the grid while dataset, source and grid are all still alive, since members are
  // destroyed only after this body has run.
  ~GridFixture() { grid.SetDataSource(nullptr); }
  int RecNo() { return data.RecNo(); }

  // Members are destroyed in reverse order: the grid first, then the source, then the dataset they
  // look at. Keep this order when adding members.
  TMemoryDataSet data;
  TDataSource source;
  TDBGrid grid;
};

}  // namespace

// Each test slot builds its own GridFixture, so no cursor position or column order carries over
// from one test to the next. Most slots act on one side, dataset or widget, and then compare the
// other side with it.
class TestDBGrid : public QObject {
  Q_OBJECT
 private slots:
  void columnsFollowTheFieldsWithTheirLabelsAndWidths() {
    GridFixture f(10);
    QCOMPARE(f.grid.ColumnCount(), 2);
    QCOMPARE(f.grid.ColumnField(0), f.data.FieldByName("WORD"));
    QCOMPARE(f.grid.ColumnField(1), f.data.FieldByName("N"));
    auto* header = f.grid.findChild<QHeaderView*>();
    QVERIFY(header);
    QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Headword"));
    QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Number"));
    const int digit = f.grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The width must hold the 12 characters set in the fixture without growing much beyond them.
    // With a digit 7 pixels wide, it has to lie between 84 and 105.
    QVERIFY(f.grid.ColumnWidth(0) >= 12 * digit);
    QVERIFY(f.grid.ColumnWidth(0) < 14 * digit + 8);
  }

  void rowsAreTheBufferWindowThatFits() {
    GridFixture f(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    const int rows = f.grid.VisibleRowCount();
    QVERIFY(rows > 3);
    QCOMPARE(f.data.BufferCount(), rows);
    QCOMPARE(f.grid.RowCount(), rows);
    QCOMPARE(f.grid.CellText(0, 0), QStringLiteral("w100001"));
    QCOMPARE(f.grid.CellText(rows - 1, 1), QString::number(rows));
    f.grid.resize(400, 600);
    // Retried because the new size may take effect only after events have been processed; the
    // buffer is compared once the row count has grown.
    QTRY_VERIFY(f.grid.VisibleRowCount() > rows);
    QCOMPARE(f.data.BufferCount(), f.grid.VisibleRowCount());
  }

  void neverReadsTheWholeTable() {
    GridFixture f(200000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Grabbing forces a paint, so records fetched for drawing count towards the limit below as
    // well as those fetched by the keys.
    f.grid.grab();
    for (int i = 0; i < 5; ++i) QTest::keyClick(&f.grid, Qt::Key_PageDown);
    f.grid.grab();
    QVERIFY2(f.data.GetRecordCalls < 1000, qPrintable(QString::number(f.data.GetRecordCalls)));
  }

  void browseKeysMoveTheDataset_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("startRecNo");
    QTest::addColumn<QString>("expected");  // "+n" / "-n" relative, "page+" / "page-", or absolute
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << 5 << "+1";
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 5 << "-1";
    QTest::newRow("up at the first record") << int(Qt::Key_Up) << 0 << 1 << "1";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 5 << "page+";
    // Record 400 leaves room for a full page upwards, while record 3 in the next row does not and
    // must stop at record 1.
    QTest::newRow("page up") << int(Qt::Key_PageUp) << 0 << 400 << "page-";
    QTest::newRow("page up near the start") << int(Qt::Key_PageUp) << 0 << 3 << "1";
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << int(Qt::ControlModifier) << 5 << "500";
    QTest::newRow("ctrl+home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 300 << "1";
    QTest::newRow("down at the last record") << int(Qt::Key_Down) << 0 << 500 << "500";
  }
  void browseKeysMoveTheDataset() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, startRecNo);
    QFETCH(QString, expected);
    GridFixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The dataset opens on record 1, so a start at record 5 is a move by 4.
    f.data.MoveBy(startRecNo - 1);
    QCOMPARE(f.RecNo(), startRecNo);
    const int page = f.grid.VisibleRowCount();
    QTest::keyClick(&f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A signed text is an offset, and toInt keeps the sign: from record 5, "-1" gives 4. An
    // unsigned number is the record itself, and the page forms use the row count taken before the
    // key press.
    int want = 0;
    if (expected == "page+") want = startRecNo + page;
    else if (expected == "page-") want = startRecNo - page;
    else if (expected.startsWith('+') || expected.startsWith('-'))
      want = startRecNo + expected.toInt();
    else want = expected.toInt();
    QCOMPARE(f.RecNo(), want);
    // The selected row is the active record.
    QCOMPARE(f.grid.CellText(f.grid.SelectedRow(), 1), QString::number(want));
  }

  void wheelMovesTheDataset() {
    GridFixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.data.MoveBy(99);
    const QPoint at = f.grid.viewport()->rect().center();
    // An angle delta of 120 is one wheel notch, and a negative one turns down. From record 100,
    // with 3 lines per notch, the cursor ends on 103.
    QWheelEvent down(at, f.grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.grid.viewport(), &down);
    QCOMPARE(f.RecNo(), 100 + QApplication::wheelScrollLines());
  }

  void wheelPartsOfANotchAddUp() {
    GridFixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.data.MoveBy(99);
    const QPoint at = f.grid.viewport()->rect().center();
    const auto turn = [&](int delta) {
      QWheelEvent event(at, f.grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(f.grid.viewport(), &event);
    };
    // Two turns of -40 make -80, short of the 120 of a notch, so the record must not change until
    // the third.
    turn(-40);
    turn(-40);
    QCOMPARE(f.RecNo(), 100);
    turn(-40);  // a whole notch down
    QCOMPARE(f.RecNo(), 100 + QApplication::wheelScrollLines());
    // After the turn back only the 30 upwards counts, and 90 more completes a notch. Had the -60
    // been kept, the sum would be 60 and the cursor would not return to 100.
    turn(-60);
    turn(30);  // turned back: the part down is dropped
    turn(90);  // a whole notch up
    QCOMPARE(f.RecNo(), 100);
  }

  void clickSelectsTheRow() {
    GridFixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Repeats the grid's row height, text height plus 3 pixels, so the click lands in the middle
    // of row 3. Rows count from 0 and records from 1, hence record 4.
    const int rowHeight = f.grid.fontMetrics().height() + 3;
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {},
                      QPoint(20, 3 * rowHeight + rowHeight / 2));
    QCOMPARE(f.grid.SelectedRow(), 3);
    QCOMPARE(f.RecNo(), 4);
  }

  void scrollBarFollowsRecNo() {
    GridFixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QScrollBar* bar = f.grid.verticalScrollBar();
    // The bar counts from 0, so its value is RecNo minus 1 and 500 records end at 499.
    QCOMPARE(bar->maximum(), 499);
    QCOMPARE(bar->value(), 0);
    f.data.MoveBy(249);
    QCOMPARE(bar->value(), 249);
    // From here the bar drives the dataset, where before the dataset drove the bar.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f.RecNo(), 251);
    QCOMPARE(bar->value(), 250);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(f.RecNo(), 500);
    QCOMPARE(bar->value(), 499);
  }

  // While the thumb is dragged only a strip of the bar is redrawn at each move, and the
  // dataset stays where it is until the thumb is let go.
  void draggedThumbRedrawsAStripOfTheBar() {
    GridFixture f(100000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QScrollBar* bar = f.grid.verticalScrollBar();
    TPaintRecorder recorder(bar);
    // A reference, so that assigning an empty region below clears the recorder itself and not a
    // copy.
    QRegion& painted = recorder.painted;
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 3);  // from the top: the whole bar
    QCoreApplication::processEvents();
    // The first move's paint has been delivered by now. If it stayed in the region, the whole bar
    // would count as painted and the strip check would fail.
    painted = QRegion();
    bar->setSliderPosition(bar->maximum() / 2);
    QCoreApplication::processEvents();
    QVERIFY(!painted.isEmpty());
    // Some part of the bar must be left over once the painted region is taken away.
    QVERIFY(!QRegion(bar->rect()).subtracted(painted).isEmpty());
    QCOMPARE(f.RecNo(), 1);
    bar->setSliderDown(false);
  }

  void draggedColumnsKeepTheirFieldsAndReportTheRelease() {
    GridFixture f(20);
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    auto* header = f.grid.findChild<QHeaderView*>();
    header->moveSection(0, 1);
    // Column indexes follow the order on screen, so after the move N is column 0.
    QCOMPARE(f.grid.ColumnField(0), f.data.FieldByName("N"));
    QCOMPARE(f.grid.ColumnField(1), f.data.FieldByName("WORD"));
    f.grid.SetColumnWidth(1, 150);
    QCOMPARE(f.grid.ColumnWidth(1), 150);
    // The header's section numbers do not change with a move: WORD is still section 0 though it is
    // now column 1.
    QCOMPARE(header->sectionSize(0), 150);  // WORD's own section
    QSignalSpy released(&f.grid, &TDBGrid::MouseUp);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(released.count(), 1);
    QTest::mouseRelease(f.grid.viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QCOMPARE(released.count(), 2);
  }

  void detachingEmptiesTheGrid() {
    GridFixture f(20);
    f.source.SetDataSet(nullptr);
    QCOMPARE(f.grid.ColumnCount(), 0);
    QCOMPARE(f.grid.RowCount(), 0);
    QCOMPARE(f.grid.SelectedRow(), -1);
    // The grid is still attached to the source, so giving the source its dataset back is enough to
    // bring the columns back.
    f.source.SetDataSet(&f.data);
    QCOMPARE(f.grid.ColumnCount(), 2);
  }

  void selectionStaysVisibleWithoutFocus() {
    GridFixture f(20);
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    QTRY_VERIFY(other.hasFocus());
    QVERIFY(!f.grid.hasFocus());
    const QImage image = f.grid.viewport()->grab().toImage();
    // The Active colour group is named explicitly, because the grid has lost focus and its current
    // group may be another one.
    const QColor highlight = f.grid.palette().color(QPalette::Active, QPalette::Highlight);
    const int rowHeight = f.grid.fontMetrics().height() + 3;
    // The sample point is 3 pixels inside the right edge of the first column, past the short text,
    // so it hits background. Row 0 must be highlighted there, and row 1, one row height lower,
    // must not.
    QCOMPARE(image.pixelColor(f.grid.ColumnWidth(0) - 3, rowHeight / 2 + 0), highlight);
    QVERIFY(image.pixelColor(f.grid.ColumnWidth(0) - 3, rowHeight + rowHeight / 2) != highlight);
  }
};

VEXA_OFFSCREEN_TEST_MAIN(TestDBGrid)
#include "tst_db_grid.moc"
