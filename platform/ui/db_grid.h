// TDBGrid: a read-only data-aware grid over a TDataSource. One column per visible
// field of the attached dataset, titled by its display label; the rows are the
// dataset's buffer window (the grid sets BufferCount to the rows that fit), so the
// grid never reads more of the table than it shows. The active record is the
// selected whole row, drawn as selected also without focus. Up, Down, Page Up,
// Page Down, Ctrl+Home, Ctrl+End, the wheel and the vertical scroll bar move the
// dataset; the scroll bar follows RecNo within RecordCount. Ctrl+C copies the selected
// row (its cells in field order, joined by a tab); a cell too narrow for its text
// shows the whole text as a tooltip.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <functional>
#include <memory>
#include <vector>

class QHeaderView;
class QStandardItemModel;
class TDataSet;
class TDataSource;
class TField;
class TGridDataLink;

class TDBGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);

  // Columns are counted from the left as shown, so a dragged column keeps its place.
  int ColumnCount() const;
  TField* ColumnField(int column) const;
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);

  QFont TitleFont() const;
  void SetTitleFont(const QFont& font);

  // Whole rows that fit: the dataset's buffer window for this grid.
  int VisibleRowCount() const { return visibleRows_; }
  // Row of the active record among the shown rows, -1 when nothing is shown.
  int SelectedRow() const;
  // Shown rows and the text of one shown cell (for display and inspection).
  int RowCount() const;
  QString CellText(int row, int column) const;

  // The selected row's texts in field order, joined by a tab ("headword<TAB>translation");
  // empty when nothing is shown. Ctrl+C puts it on the clipboard.
  QString SelectedRowText() const;
  // The whole text of the cell under a point of the viewport when the cell cuts it, else
  // empty: what the cell's tooltip shows.
  QString CutCellText(QPoint viewportPos) const;

  // Moves the dataset as the browse keys do; false when the key is not a browse key.
  bool BrowseKey(int key, Qt::KeyboardModifiers modifiers);

 signals:
  // A mouse button was released over the grid or its title row (ends a column drag).
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class TGridDataLink;
  void LinkActiveChanged();
  void LinkDataChanged();
  void RebuildColumns();
  void UpdateRowWindow();
  void UpdateHeaderGeometry();
  void UpdateScrollBars();
  void ScrollBarAction(int action);
  void MoveDataSet(const std::function<void(TDataSet&)>& move);
  void MoveRecord(int distance);
  int RowHeight() const;
  int RowAt(int y) const;
  int DefaultColumnWidth(const TField& field) const;
  QString FieldText(int row, int logicalColumn) const;
  const QStaticText& LaidOut(const QString& text) const;
  void PaintColumnText(class QPainter& painter, int logical, const QRect& column,
                       int selected) const;

  std::unique_ptr<TGridDataLink> link_;
  QHeaderView* header_ = nullptr;
  QStandardItemModel* titles_ = nullptr;
  std::vector<TField*> fields_;  // by the title row's logical section
  // Cell texts laid out by recent paints: rows that stay on screen from one keystroke to
  // the next are not laid out again.
  mutable QHash<QString, QStaticText> laidOut_;
  int visibleRows_ = 1;
  int wheelDelta_ = 0;  // wheel turn short of a whole notch, kept for the next event
};
