// TfrmDicMain: the dictionary window. A search box, two direction buttons choosing the
// shown table (RO->EN "re.dat", EN->RO "er.dat"), a read-only grid over the shown table
// and three tool buttons. Every change of the search text locates the first entry the
// text leads to (exact first, then without diacritics); the browse keys move the grid
// while the caret stays in the box; a character typed in the grid goes to the box.
// Placement, direction and column proportions are kept from one run to the next.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "dataset/alp_table.h"
#include "platform/db/data_source.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class TDCMinTray;
class TJustOne;
class TTopMost;
class QRadioButton;
class QSplitter;
class QPlainTextEdit;
class QToolButton;
class TDBGrid;

class TfrmDicMain : public QWidget {
  Q_OBJECT

 public:
  // tableFolders: where to look for "re.dat" and "er.dat", in order; the first folder
  // holding either becomes the current folder. Empty: the executable's folder, then the
  // installed data folder (<prefix>/share/vexa-dictionary, found from the executable's folder).
  explicit TfrmDicMain(const QStringList& tableFolders = {}, QWidget* parent = nullptr);
  ~TfrmDicMain() override;

  // Set when creation ended the program (neither table opened: 0); main returns it
  // without showing the window.
  std::optional<int> EndCode() const { return FEndCode; }

  // Percent of the grid's width taken by the column that shows field (nearest whole percent).
  int GetColumnPercent(const TField* field) const;

  static QStringList DefaultTableFolders();

 signals:
  // The close sequence has run and the window has closed (also while it was hidden in the
  // notification area).
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ---- Layout (frm_dic_main_layout.cpp) -------------------------------------------
  void CreateControls();
  void CreateSearchGroup();
  void CreateSenseGroup();
  void CreateButtonsGroup();
  void CreateGrid();
  void CreateArticlePane();
  void CreateTables();
  void ConnectHandlers();

  // ---- Handlers (frm_dic_main.cpp) ----------------------------------------------
  void FormCreate(const QStringList& tableFolders);
  void FormShow();
  void ApplyPlacementOnceFramed();
  void edCuvantChange();
  void rbREClick();
  void rbERClick();
  void dsDictionarStateChange();
  void grdDictionarMouseUp();
  void FormResize();
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  bool edCuvantKeyPress(const QString& typed);
  bool grdDictionarTypeAhead(const QKeyEvent& key);
  void GetMinMaxInfo();
  void FormClose();
  void btnCloseClick();

  void MakeTableFolderCurrent(const QStringList& tableFolders);
  bool OpenTable(TALPTable& table);
  void SwitchDirection(TALPTable& table, const char* keyField, const TField* leftField,
                       int32_t& leftPercent, const int32_t& shownPercent);
  QString SearchKey() const;
  void LocateText(TALPTable& table, const char* keyField, const QString& text);
  void SetColumnWidths(int32_t percent);
  void CaptureProportion();
  bool Shows(const TALPTable& table) { return dsDictionar.DataSet() == &table; }

  // ---- Article pane (frm_dic_main_article.cpp) --------------------------------------
  // Shows the shown table's current entry: its headword in bold, then its article (the
  // translation where the table has no article column).
  void dsDictionarDataChange();
  // The pane's share of the split, in percent, as the splitter reports it now.
  int ArticlePercent() const;
  void ApplyArticlePercent();

  // ---- Desktop wiring (frm_dic_main_desktop.cpp) -------------------------------------
  // First step of creation; false ends the program with FEndCode set.
  bool DesktopCreateFirst();
  // Last step of creation (the stored stay-on-top state).
  void DesktopCreateLast();
  // Close step right after the direction is stored (the stay-on-top state).
  void DesktopCloseStep();
  void DesktopEscape();
  void btnOnTopClick();
  void btnAboutClick();
  void pmiRestoreClick();
  void JustOneStartInstance(TJustOne* Sender, const QStringList& p_lstParams, bool& p_bDefault);
  void CreateDesktopComponents();

  // ---- Controls (children, owned by the window) -------------------------------------
  QGroupBox* gbSearch = nullptr;
  QLabel* lblSearch = nullptr;
  QLineEdit* edCuvant = nullptr;
  QGroupBox* gbSense = nullptr;
  QRadioButton* rbRE = nullptr;
  QRadioButton* rbER = nullptr;
  QSplitter* splDictionar = nullptr;  // the grid above, the article pane below
  TDBGrid* grdDictionar = nullptr;
  QPlainTextEdit* memArticol = nullptr;
  QGroupBox* gbButtons = nullptr;
  QToolButton* btnOnTop = nullptr;
  QToolButton* btnAbout = nullptr;
  QToolButton* btnClose = nullptr;

  // ---- Desktop components (children, owned by the window) ---------------------------
  QMenu* pmnuTray = nullptr;
  TJustOne* JustOne = nullptr;
  TDCMinTray* minTray = nullptr;
  TTopMost* TopMost = nullptr;

  // ---- Data components (declared before the data source, which goes first) -----------
  TALPTable tblRE;
  TALPTable tblER;
  TField* tblREROMANA = nullptr;
  TField* tblREENGLEZA = nullptr;
  TField* tblERENGLEZA = nullptr;
  TField* tblERROMANA = nullptr;
  TDataSource dsDictionar;

  int32_t FRoPercent = 50;
  int32_t FEnPercent = 50;
  int32_t FArticlePercent = 30;  // the article pane's share of the split
  bool FArticlePercentApplied = false;
  QString FArticleShown;  // what the pane holds, so an unchanged entry costs nothing
  bool FKeyPreview = true;
  bool FShown = false;
  bool FPlacementAwaitsFrame = false;
  std::optional<int> FEndCode;
};
