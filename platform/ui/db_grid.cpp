/*
 * Shows a window of dataset records as a grid and turns keys, wheel, clicks and scroll bar actions
 * into moves of the dataset. Input does not change the rows directly: it goes through MoveDataSet,
 * and the data link's notifications then refresh the scroll bars and schedule a repaint. Painting
 * pulls each cell's text from the link by briefly making its row the active one. Columns have two
 * numberings: the visual one, from left to right as shown, and the logical one, which indexes the
 * field list and survives dragging. The title row holds the widths, order and horizontal offset
 * that painting and hit tests use.
 */
#include "platform/ui/db_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringList>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "platform/db/data_source.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/exception_report.h"
#include "platform/ui/thumb_scroll_bar.h"

// The grid's connection to its data source: every notification redraws the grid.
class TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TDBGrid* grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override { grid_->LinkActiveChanged(); }
  void DataSetChanged() override { grid_->LinkDataChanged(); }
  void DataSetScrolled(int) override { grid_->LinkDataChanged(); }
  void RecordChanged(TField*) override { grid_->LinkDataChanged(); }
  void LayoutChanged() override {
    // The columns hold field pointers, titles and widths taken from the old layout, so they are
    // rebuilt before anything is redrawn from them.
    grid_->RebuildColumns();
    grid_->LinkDataChanged();
  }

 private:
  TDBGrid* grid_;
};

// The title row: after it has finished a drag of a border or a title, the grid reports
// the mouse release as its own, with the column widths already final.
class TGridTitleRow : public QHeaderView {
 public:
  explicit TGridTitleRow(TDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QHeaderView::mouseReleaseEvent(event);
    // The position is mapped from the title row into the grid's own coordinates.
    emit grid_->MouseUp(event->button(), event->modifiers(),
                        viewport()->mapTo(grid_, event->position().toPoint()));
  }

 private:
  TDBGrid* grid_;
};

namespace {

// Pixels left free on each side of a cell's text. The default width, the cut-text test and the
// clipping all use it, so the tooltip appears for just the texts that the painting cuts.
constexpr int kCellPadding = 2;

// Restores the dataset's active buffer row after a grid has read other rows.
class ActiveRowKeeper {
 public:
  explicit ActiveRowKeeper(TDataLink& link) : link_(link), row_(link.ActiveRecord()) {}
  // Being a destructor, this also runs when reading a field throws, so the link does not stay on
  // the row that was being read.
  ~ActiveRowKeeper() { link_.SetActiveRecord(row_); }
  ActiveRowKeeper(const ActiveRowKeeper&) = delete;
  ActiveRowKeeper& operator=(const ActiveRowKeeper&) = delete;

 private:
  TDataLink& link_;
  int row_;
};

}  // namespace

TDBGrid::TDBGrid(QWidget* parent)
    : QAbstractScrollArea(parent), link_(std::make_unique<TGridDataLink>(this)) {
  link_->ReadOnly = true;
  titles_ = new QStandardItemModel(this);
  header_ = new TGridTitleRow(this);
  header_->setModel(titles_);
  header_->setSectionsMovable(true);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setStretchLastSection(false);
  header_->setHighlightSections(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setFocusPolicy(Qt::NoFocus);
  // A new width changes the total length of the columns and with it the horizontal range. Moving a
  // section keeps the length, so that signal needs only a repaint.
  connect(header_, &QHeaderView::sectionResized, this, [this] {
    UpdateScrollBars();
    viewport()->update();
  });
  connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });

  setFocusPolicy(Qt::StrongFocus);
  // The bar is replaced before the connections below, which would otherwise be made to the default
  // bar that this call deletes.
  setVerticalScrollBar(new TThumbScrollBar(Qt::Vertical, this));  // a drag redraws the thumb only
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TDBGrid::ScrollBarAction);
  // A drag moves the dataset once, at the release. Slider positions start at 0 and record numbers
  // at 1, so position 41 asks for record 42.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
    const int recNo = verticalScrollBar()->sliderPosition() + 1;
    MoveDataSet([recNo](TDataSet& ds) { ds.SetRecNo(recNo); });
  });
  UpdateHeaderGeometry();
}

// Detaching can call back into the grid, so it is done while all members still exist. link_ is
// declared first and so destroyed last, after the field list and the text cache.
TDBGrid::~TDBGrid() { link_->SetDataSource(nullptr); }

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

// The link reports the change of its active state, which rebuilds the columns.
void TDBGrid::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

// ---- Columns -------------------------------------------------------------------

int TDBGrid::ColumnCount() const { return static_cast<int>(fields_.size()); }

// Dragging changes only the visual order. With three columns and the third dragged to the front,
// column 0 is logical section 2 and gives the third field. A column out of range gives null.
TField* TDBGrid::ColumnField(int column) const {
  const int logical = header_->logicalIndex(column);
  return logical >= 0 && logical < ColumnCount() ? fields_[static_cast<size_t>(logical)] : nullptr;
}

int TDBGrid::ColumnWidth(int column) const {
  const int logical = header_->logicalIndex(column);
  return logical < 0 ? 0 : header_->sectionSize(logical);
}

void TDBGrid::SetColumnWidth(int column, int width) {
  const int logical = header_->logicalIndex(column);
  if (logical >= 0) header_->resizeSection(logical, std::max(0, width));
}

QFont TDBGrid::TitleFont() const { return header_->font(); }

// Another font can change the title row's height, which changes the height left for rows, so the
// geometry is settled before the rows are counted.
void TDBGrid::SetTitleFont(const QFont& font) {
  header_->setFont(font);
  UpdateHeaderGeometry();
  UpdateRowWindow();
}

// The wider of the field's width in digits and its title decides. For example, 20 characters at 8
// pixels against a title of 100 pixels give 160 + 4 = 164.
int TDBGrid::DefaultColumnWidth(const TField& field) const {
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int title =
      QFontMetrics(header_->font()).horizontalAdvance(FromAnsiText(field.DisplayLabel()));
  return std::max(field.DisplayWidth() * digit, title) + 2 * kCellPadding;
}

void TDBGrid::RebuildColumns() {
  fields_.clear();
  titles_->setColumnCount(0);  // also forgets where the user dragged the old columns
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (ds) {
    // Invisible fields are skipped, so a logical section is an index into fields_ and not the
    // dataset's field number. The pointers are borrowed from the dataset.
    for (int i = 0; i < ds->FieldCount(); ++i)
      if (ds->Fields(i)->Visible()) fields_.push_back(ds->Fields(i));
  }
  // The sections must exist before their titles and widths can be set.
  titles_->setColumnCount(ColumnCount());
  for (int i = 0; i < ColumnCount(); ++i) {
    titles_->setHeaderData(i, Qt::Horizontal, FromAnsiText(fields_[size_t(i)]->DisplayLabel()));
    header_->resizeSection(i, DefaultColumnWidth(*fields_[size_t(i)]));
  }
  // sectionResized comes only for widths that really change, so the range is computed here in any
  // case, also when no column is left.
  UpdateScrollBars();
}

// ---- Data link notifications -------------------------------------------------------

void TDBGrid::LinkActiveChanged() {
  // The columns come first, then the link is told how many records to buffer, and the scroll bars
  // and the repaint follow from both.
  RebuildColumns();
  UpdateRowWindow();
  LinkDataChanged();
}

void TDBGrid::LinkDataChanged() {
  UpdateScrollBars();
  viewport()->update();
}

// ---- Rows --------------------------------------------------------------------------

int TDBGrid::RowHeight() const { return fontMetrics().height() + 3; }

// Negative positions are tested first because integer division would round -5 / 18 to row 0. The
// result can lie below the last shown row, so callers compare it with RowCount().
int TDBGrid::RowAt(int y) const { return y < 0 ? -1 : y / RowHeight(); }

void TDBGrid::UpdateRowWindow() {
  // Only whole rows count: a height of 200 with rows of 18 gives 11. The minimum of 1 keeps a
  // record buffered even when the viewport is lower than one row.
  visibleRows_ = std::max(1, viewport()->height() / RowHeight());
  link_->SetBufferCount(visibleRows_);
  verticalScrollBar()->setPageStep(visibleRows_);
}

int TDBGrid::RowCount() const { return link_->Active() ? link_->RecordCount() : 0; }

int TDBGrid::SelectedRow() const { return RowCount() > 0 ? link_->ActiveRecord() : -1; }

QString TDBGrid::FieldText(int row, int logicalColumn) const {
  if (row < 0 || row >= RowCount() || logicalColumn < 0 || logicalColumn >= ColumnCount())
    return {};
  // The keeper must note the active row before the next line changes it. Without it, reading a
  // cell would leave the selection on that cell's row.
  ActiveRowKeeper keeper(*link_);
  link_->SetActiveRecord(row);
  try {
    return FromAnsiText(fields_[size_t(logicalColumn)]->DisplayText());
  } catch (const std::exception&) {
    return {};  // a record the dataset cannot decode shows empty cells
  }
}

QString TDBGrid::CellText(int row, int column) const {
  return FieldText(row, header_->logicalIndex(column));
}

QString TDBGrid::SelectedRowText() const {
  const int row = SelectedRow();
  if (row < 0) return {};
  QStringList texts;
  // Logical order is used here, so dragging columns does not change the order of the copied cells.
  for (int logical = 0; logical < ColumnCount(); ++logical) texts.append(FieldText(row, logical));
  return texts.join(QLatin1Char('\t'));
}

QString TDBGrid::CutCellText(QPoint viewportPos) const {
  const int row = RowAt(viewportPos.y());
  const int logical = header_->logicalIndexAt(viewportPos.x());
  if (row < 0 || row >= RowCount() || logical < 0 || logical >= ColumnCount()) return {};
  const QString text = FieldText(row, logical);
  // The room matches what PaintColumnText leaves after clipping: a column of 100 pixels shows 96,
  // so a text 97 wide counts as cut.
  const int room = header_->sectionSize(logical) - 2 * kCellPadding;
  return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

// ---- Scrolling ----------------------------------------------------------------------

void TDBGrid::UpdateScrollBars() {
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, std::max(0, header_->length() - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')) * 4));

  QScrollBar* vertical = verticalScrollBar();
  // While the user holds the thumb, setting the value would pull it back to the current record.
  if (vertical->isSliderDown()) return;
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  int count = 0, position = 0;
  if (ds && !ds->IsEmpty()) {
    count = ds->RecordCount();
    const int recNo = ds->RecNo();
    if (count > 0 && recNo > 0) {
      // Record 42 of 100 becomes position 41 in the range 0 to 99. The minimum keeps a record
      // number above the count at the last position.
      position = std::min(recNo, count) - 1;
    } else {  // no numbering: top, middle or bottom
      count = 3;
      position = ds->Bof() ? 0 : ds->Eof() ? 2 : 1;
    }
  }
  vertical->setRange(0, std::max(0, count - 1));
  // Setting the value does not emit actionTriggered, so following the dataset does not start
  // another move. It reaches scrollContentsBy with a dx of 0, which returns at once.
  vertical->setValue(position);
}

void TDBGrid::ScrollBarAction(int action) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  if (!ds) return;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      MoveRecord(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      MoveRecord(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      MoveRecord(visibleRows_);
      break;
    case QAbstractSlider::SliderPageStepSub:
      MoveRecord(-visibleRows_);
      break;
    case QAbstractSlider::SliderToMinimum:
      MoveDataSet([](TDataSet& d) { d.First(); });
      break;
    case QAbstractSlider::SliderToMaximum:
      MoveDataSet([](TDataSet& d) { d.Last(); });
      break;
    default:
      return;  // a drag applies its position when the slider is released
  }
  // The slider shows where the dataset went, not where the action alone would lead.
  UpdateScrollBars();
  // Qt emits actionTriggered before it applies the slider position as the value. Overwriting the
  // position here stops the step that Qt computed from taking effect after this handler returns.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

// The rows drawn come from the dataset, not from the vertical scroll bar: a move of its
// thumb alone (a drag, applied at the release) leaves them as they are.
void TDBGrid::scrollContentsBy(int dx, int) {
  if (dx == 0) return;
  // Shifting the title row is enough to scroll the cells too, since painting and hit tests ask it
  // for the column positions.
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

// Every move of the dataset that the grid starts: a failure to fetch goes to the error
// report, and the grid stays where the dataset is.
void TDBGrid::MoveDataSet(const std::function<void(TDataSet&)>& move) {
  // With no active dataset the request is dropped silently.
  if (TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr)
    RunReportingExceptions([&] { move(*ds); });
}

void TDBGrid::MoveRecord(int distance) {
  MoveDataSet([distance](TDataSet& ds) { ds.MoveBy(distance); });
}

// True means that the key is a browse key, not that the record changed: it is also returned when
// there is no active dataset to move.
bool TDBGrid::BrowseKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool control = modifiers.testFlag(Qt::ControlModifier);
  switch (key) {
    case Qt::Key_Up:
      MoveRecord(-1);
      return true;
    case Qt::Key_Down:
      MoveRecord(1);
      return true;
    case Qt::Key_PageUp:
      MoveRecord(-visibleRows_);
      return true;
    case Qt::Key_PageDown:
      MoveRecord(visibleRows_);
      return true;
    case Qt::Key_Home:
    case Qt::Key_End:
      // Without Ctrl, Home and End are left to the caller, which may need them for moving a text
      // cursor.
      if (!control) return false;
      MoveDataSet([key](TDataSet& ds) { key == Qt::Key_Home ? ds.First() : ds.Last(); });
      return true;
    default:
      return false;
  }
}

// ---- Events ------------------------------------------------------------------------

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // With nothing selected the clipboard keeps its content, though the key still counts as
    // handled.
    if (SelectedRow() >= 0) QGuiApplication::clipboard()->setText(SelectedRowText());
    event->accept();
  } else if (BrowseKey(event->key(), event->modifiers())) {
    event->accept();
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

bool TDBGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString text = CutCellText(help->pos());
  if (text.isEmpty()) {
    // Hides a tooltip still showing for a cell the mouse has left.
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), text, viewport());
  }
  return true;
}

// A notch is 120; touchpads and fine wheels send parts of one, which add up to whole notches.
void TDBGrid::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if ((delta < 0 && wheelDelta_ > 0) || (delta > 0 && wheelDelta_ < 0))
    wheelDelta_ = 0;  // turned back
  wheelDelta_ += delta;
  // Division rounds towards zero, so the remainder keeps the direction of the turn. Two events of
  // -80 give no notch and -80 kept, then -160: one notch, -40 kept, and a move of 3 records
  // forward if the system scrolls 3 lines.
  const int notches = wheelDelta_ / 120;
  wheelDelta_ -= notches * 120;
  if (notches != 0) MoveRecord(-notches * QApplication::wheelScrollLines());
  event->accept();
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  const int row = RowAt(event->position().toPoint().y());
  // Clicks below the last record do nothing. The move is relative to the selected row: a click on
  // row 7 with row 4 selected moves by 3, within the records already shown.
  if (event->button() == Qt::LeftButton && row >= 0 && row < RowCount())
    MoveRecord(row - SelectedRow());
  event->accept();
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

void TDBGrid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The cache is keyed by text alone, so layouts made with the old font would otherwise be found
    // and drawn again.
    laidOut_.clear();
    UpdateRowWindow();
    viewport()->update();
  }
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Order matters: the title row's height fixes the viewport, whose height gives the row count and
  // whose width gives the horizontal range.
  UpdateHeaderGeometry();
  UpdateRowWindow();
  UpdateScrollBars();
}

void TDBGrid::UpdateHeaderGeometry() {
  const int height = header_->sizeHint().height();
  // The title row is a child of the grid, not of the viewport, and sits in this top margin. The
  // viewport's geometry is read only afterwards because the margin moves it.
  setViewportMargins(0, height, 0, 0);
  const QRect area = viewport()->geometry();
  header_->setGeometry(area.left(), area.top() - height, area.width(), height);
}

// ---- Painting ------------------------------------------------------------------------

void TDBGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colours = palette();
  painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));
  const int rows = RowCount();
  const int height = RowHeight();
  // Selection and row lines end with the last column: 500 pixels of columns scrolled by 120 in a
  // viewport of 600 end at 380.
  const int right = std::min(viewport()->width(), header_->length() - header_->offset());
  const int selected = SelectedRow();
  // The selection keeps its active colours without focus, so the found entry stays visible.
  if (selected >= 0)
    painter.fillRect(QRect(0, selected * height, right, height),
                     colours.color(QPalette::Active, QPalette::Highlight));
  // Grid lines are collected and drawn in one call after the texts, so they also lie over the
  // selection's background.
  QVector<QLine> lines;
  for (int visual = 0; visual < ColumnCount(); ++visual) {
    const int logical = header_->logicalIndex(visual);
    const int left = header_->sectionViewportPosition(logical);
    const int width = header_->sectionSize(logical);
    // Skipping columns out of view also saves reading their fields for every row.
    if (header_->isSectionHidden(logical) || left + width < 0 || left > viewport()->width())
      continue;
    PaintColumnText(painter, logical, QRect(left, 0, width, rows * height), selected);
    lines.append(QLine(left + width - 1, 0, left + width - 1, rows * height - 1));
  }
  // Each line takes the bottom pixel of its row: with rows of 18, row 0 has its line at y = 17.
  for (int row = 0; row < rows; ++row)
    lines.append(QLine(0, (row + 1) * height - 1, right - 1, (row + 1) * height - 1));
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawLines(lines);
}

// One column's texts, clipped to the column as a whole: plain text runs, laid out once
// while they stay on screen, no eliding work per cell.
void TDBGrid::PaintColumnText(QPainter& painter, int logical, const QRect& column,
                              int selected) const {
  const int height = RowHeight();
  // A row is the font height plus 3. Less the pixel of the grid line, 2 remain to be shared, which
  // puts the text 1 pixel below the top.
  const int topOffset = (height - 1 - fontMetrics().height()) / 2;
  painter.setClipRect(column.adjusted(kCellPadding, 0, -kCellPadding, 0));
  // Two passes set the pen twice per column instead of at each change of row. With no selection
  // (-1) the second pass draws nothing.
  for (int pass = 0; pass < 2; ++pass) {  // plain rows, then the selected row
    painter.setPen(
        palette().color(QPalette::Active, pass == 0 ? QPalette::Text : QPalette::HighlightedText));
    for (int row = 0; row < column.height() / height; ++row) {
      if ((row == selected) != (pass == 1)) continue;
      painter.drawStaticText(QPoint(column.left() + kCellPadding, row * height + topOffset),
                             LaidOut(FieldText(row, logical)));
    }
  }
  // The clip is lifted so that the next column's text and the grid lines are not cut to this
  // column.
  painter.setClipping(false);
}

// Use the returned reference before the next call, which may clear the cache or rearrange it by
// inserting.
const QStaticText& TDBGrid::LaidOut(const QString& text) const {
  constexpr int kMaxLaidOut = 2048;
  auto found = laidOut_.constFind(text);
  if (found != laidOut_.constEnd()) return *found;
  // A full cache is emptied as a whole, with no record kept of which texts were used last; the
  // rows on screen are laid out again as they are painted.
  if (laidOut_.size() >= kMaxLaidOut) laidOut_.clear();
  QStaticText laidOut(text);
  // Without this, Qt would guess the format, and a text that looks like HTML would be drawn as
  // markup.
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
  // The layout is prepared with the grid's font and no transformation, which is how the painting
  // draws it, so the first draw need not lay it out again.
  laidOut.prepare(QTransform(), font());
  return *laidOut_.insert(text, laidOut);
}
