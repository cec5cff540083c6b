// TfrmDicMain: the dictionary window. A search box, two direction buttons choosing the
// shown table (RO->EN "re.dat", EN->RO "er.dat"), a read-only grid over the shown table
// and three tool buttons. Every change of the search text locates the first entry the
// text leads to (exact first, then without diacritics, then as a word form whose stem is
// a headword, said on a status line "caselor → casă"; when nothing is found, up to five
// close headwords are offered in a list under the box); the browse keys move the grid
// while the caret stays in the box; a character typed in the grid goes to the box.
// Placement, direction and column proportions are kept from one run to the next.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/popup_lookup.h"

#include "dataset/alp_table.h"
#include "dataset/word_form_lookup.h"
#include "platform/db/data_source.h"

class QAction;
class QFileSystemWatcher;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class TFavouritesStore;
class THistoryStore;
struct THistoryEntry;
class TDCMinTray;
class TJustOne;
class TTopMost;
class QRadioButton;
class QSplitter;
class TArticleView;
class QToolButton;
class TDBGrid;
class TWordScan;
class TdlgDictionaries;
class TdlgEntryList;
class TfrmWordPopup;
class TFormsWorker;

class TfrmDicMain : public QWidget {
  Q_OBJECT

 public:
  // tableFolders: where to look for "re.dat" and "er.dat", in order; the first folder
  // holding either becomes the current folder. Empty: the library's tables when it has
  // any, the executable's folder, then the installed data folder
  // (<prefix>/share/vexa-dictionary, found from the executable's folder).
  explicit TfrmDicMain(const QStringList& tableFolders = {}, QWidget* parent = nullptr);
  ~TfrmDicMain() override;

  // Set when creation ended the program (neither table opened: 0); main returns it
  // without showing the window.
  std::optional<int> EndCode() const { return FEndCode; }
  // Creation ended because neither table opened (EndCode 0).
  bool NoDictionary() const { return FEndCode == 0; }
  // Where the tables were looked for, in order.
  const QStringList& TableFolders() const { return FTableFolders; }

  // Percent of the grid's width taken by the column that shows field (nearest whole percent).
  int GetColumnPercent(const TField* field) const;

  static QStringList DefaultTableFolders();
  // The tables of the user's dictionary library ($XDG_DATA_HOME/vexa-dictionary/tables,
  // built by vexa-table library), first of the default folders once it holds a table.
  static QString LibraryTableFolder();

  // Starts hidden in the notification area (an ordinary minimised window where the
  // desktop has none), serving the word popup.
  void StartInTray();
  // Looks text up as a word met in another program and shows its entry in the popup
  // beside the mouse pointer. False, and nothing shown, when text is not a word or no
  // headword of either direction holds it.
  bool PopUpEntryFor(const QString& text);
  // The word "--popup" asks for on a command line (program path first); empty: none.
  static QString PopupWordArgument(const QStringList& arguments);
  // The dictionary source files a command line names (program path first): every
  // argument that is a regular file, as an absolute path, but the word of "--popup WORD".
  static QStringList SourceArguments(const QStringList& arguments);

 signals:
  // The close sequence has run and the window has closed (also while it was hidden in the
  // notification area).
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A dictionary file dropped on the window is added to the library.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  void AfterFirstPaint();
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
  bool DirectionShortcut(QRadioButton* button);
  bool grdDictionarCopy();
  void GetMinMaxInfo();
  void FormClose();
  void btnCloseClick();

  void MakeTableFolderCurrent(const QStringList& tableFolders);
  bool OpenTable(TALPTable& table);
  void SwitchDirection(TALPTable& table, const TField* leftField,
                       int32_t& leftPercent, const int32_t& shownPercent);
  QString SearchKey() const;
  bool LocateText(TALPTable& table, const QString& text);
  void SetColumnWidths(int32_t percent);
  void CaptureProportion();
  bool Shows(const TALPTable& table) { return dsDictionar.DataSet() == &table; }

  // ---- Word forms and suggestions (frm_dic_main_forms.cpp) ---------------------------
  void CreateFormsControls();
  // Starts the word-form thread when a spelling dictionary of a shown language is there.
  void StartForms();
  void StopForms();
  // After a search of the box's text: clears the status line and the suggestions, and when
  // nothing was found asks the word-form thread.
  void AskForms(bool found);
  // The word-form step for the box's text on the shown table, once its language's
  // dictionary is loaded (else the loading is asked for and the step follows it).
  void LookUpForm();
  void FormsLoaded(quint64 request);
  void AskSuggestions();
  void Suggested(quint64 request, const QStringList& spellings);
  TWordFormLookup* ShownLookup();
  QListWidget& SuggestList();
  bool SuggestionsShown() const;
  void ShowSuggestions();
  void HideSuggestions();
  void TakeSuggestion(QListWidgetItem* item);
  bool SuggestionKey(int key);
  void PlaceFormsStatus();

  // ---- Article pane (frm_dic_main_article.cpp) --------------------------------------
  // Shows the shown table's current entry: its headword in bold, then its article (the
  // translation where the table has no article column). While the list moves fast (its
  // scroll-bar thumb held, a browse key held down) the pane waits and shows the entry
  // the list settles on: at the release, or once the list has stood still a moment.
  void dsDictionarDataChange();
  void ConnectArticlePane();
  bool ListMovesFast() const;
  void ShowArticle();
  void ShowSettledArticle();
  void NoteKeyRepeat(const QKeyEvent& key);
  // The pane's share of the split, in percent, as the splitter reports it now.
  int ArticlePercent() const;
  int ArticleHundredths() const;  // the same share in hundredths of a percent
  void ApplyArticlePercent();
  void splDictionarMoved();

  // ---- A rebuilt dictionary (frm_dic_main_rebuilt.cpp) --------------------------------
  // Watches the current folder, where mkdict puts a new build in place.
  void WatchTableFolder();
  // Once a new build is in place: reopens the tables it replaced, shows the entry
  // shown before, and keeps the search text. Until then the open tables go on
  // reading their own build.
  void MoveToRebuiltTables();
  // After a change of the user's library: makes the library's tables current (the
  // installed ones when it has none left) and reopens them as above.
  void MoveToLibraryTables();
  // Reopens the tables which names, keeping the search text and the entry shown.
  void ReopenTables(const std::function<bool(const TALPTable&)>& which);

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

  // ---- Pronunciation (frm_dic_main_speech.cpp) -------------------------------------
  void CreateSpeakControls();
  void ShowSpeakButton();
  void PlaceSpeakButton();
  void SpeakHeadword();

  // ---- Menu (frm_dic_main_menu.cpp) -----------------------------------------------
  // Builds the whole menu: later items join here.
  void CreateMainMenu();
  void CreateLanguageMenu();
  // ---- Zoom (frm_dic_main_zoom.cpp) ------------------------------------------------
  // The zoom items (a submenu of menu), their keys and Ctrl+wheel over the pane and the list.
  void AddZoomItems(QMenu& menu);
  // The pane's and the list's text steps larger (+) or smaller (-) than designed.
  void SetZoom(int steps);
  void ApplyZoom();
  void PlaceMenuButton();
  void OpenMainMenu();
  // F10, and Alt pressed and released alone: returns whether the key opened the menu.
  bool MenuKey(const QKeyEvent& key);
  void miHelpClick();
 public:
  // Shows the "Dictionaries…" dialog (one for the window, not modal) and returns it.
  TdlgDictionaries* ShowDictionaries();

 private:

  // ---- Search in the articles (frm_dic_main_search.cpp) -----------------------------
  struct TArticleSearch;
  // The menu item (Ctrl+Shift+F) and the list of hits over the grid; returns the item.
  QAction* CreateSearchMode();
  void SetSearchMode(bool on);
  TArticleSearch* ShownSearch();
  void RunArticleSearch();
  void ShowSearchHit(int row);
  void MarkSearchWords();
  bool SearchModeKey(int key);

  // ---- History (frm_dic_main_history.cpp) -------------------------------------------
  static QString UserDataFolder();
  void CreateHistory();
  void AwaitSettledEntry(bool found);
  void RecordShownEntry();
  void GoToHistoryEntry(const THistoryEntry* entry);
  bool HistoryKey(int key, Qt::KeyboardModifiers modifiers);
  bool HistoryMouse(const QMouseEvent& click);
  // The shown entry's direction ("RO-EN", "EN-RO") and headword; false when none is shown.
  bool ShownEntry(QString* direction, QString* headword);

  // ---- Favourites (frm_dic_main_favourites.cpp) ---------------------------------------
  void CreateFavourites();
  void ToggleFavourite();
  void ShowFavouriteState();
  void PlaceFavouriteButton();

  // ---- History and favourites lists (frm_dic_main_lists.cpp) ---------------------------
  void ApplyStoredHistorySwitch();
  void ExportFavourites(bool csv);
  QString PlainArticleOf(const QString& direction, const QString& headword);
  // A cross-reference followed in the pane: its word is looked up and settled on.
  void FollowCrossReference(const QString& word);
 public:
  // Show the History (Ctrl+H) and Favourites lists (one each, not modal) and return them.
  TdlgEntryList* ShowHistoryList();
  TdlgEntryList* ShowFavouritesList();

 private:

  // ---- Word popup (frm_dic_main_popup.cpp) -------------------------------------------
  // Tray menu items of the two triggers, after "Restore".
  void CreatePopupMenuItems();
  // Last step of creation: the stored triggers.
  void PopupCreateLast();
  // Close step: the triggers are stored.
  void PopupCloseStep();
  void pmiScanSelectionClick(bool checked);
  void pmiScanCopyClick(bool checked);
  void wordScanWordFound(const QString& word);
  void frmWordPopupOpenEntry(const TPopupEntry& entry);
  bool ArmPopupForms();
  TfrmWordPopup& WordPopup();
  void RetryPendingPopup();

  // ---- Controls (children, owned by the window) -------------------------------------
  QGroupBox* gbSearch = nullptr;
  QLabel* lblSearch = nullptr;
  QLineEdit* edCuvant = nullptr;
  QGroupBox* gbSense = nullptr;
  QRadioButton* rbRE = nullptr;
  QRadioButton* rbER = nullptr;
  QSplitter* splDictionar = nullptr;  // the grid above, the article pane below
  TDBGrid* grdDictionar = nullptr;
  TArticleView* memArticol = nullptr;
  QGroupBox* gbButtons = nullptr;
  QToolButton* btnOnTop = nullptr;
  QToolButton* btnAbout = nullptr;
  QToolButton* btnClose = nullptr;
  QToolButton* btnSpeak = nullptr;   // on the article pane: speaks the headword
  QToolButton* btnMenu = nullptr;    // opens mnuMain
  QMenu* mnuMain = nullptr;
  QPointer<TdlgDictionaries> dlgDictionaries;
  bool FAltAlone = false;            // Alt is down with no other key since
  QLabel* lblForms = nullptr;         // the word-form status line
  QFrame* pnlSuggest = nullptr;       // "did you mean": heading and list, made by SuggestList
  QLabel* lblSuggest = nullptr;
  QListWidget* lstSuggest = nullptr;

  // ---- Desktop components (children, owned by the window) ---------------------------
  QMenu* pmnuTray = nullptr;
  TJustOne* JustOne = nullptr;
  TDCMinTray* minTray = nullptr;
  TTopMost* TopMost = nullptr;
  QAction* pmiScanSelection = nullptr;
  QAction* pmiScanCopy = nullptr;
  TWordScan* wordScan = nullptr;
  std::unique_ptr<TfrmWordPopup> frmWordPopup;  // a window of its own, made at first use

  // ---- Data components (declared before the data source, which goes first) -----------
  TALPTable tblRE;
  TALPTable tblER;
  TField* tblREROMANA = nullptr;
  TField* tblREENGLEZA = nullptr;
  TField* tblERENGLEZA = nullptr;
  TField* tblERROMANA = nullptr;
  TDataSource dsDictionar;
  TPopupLookup FPopupLookup{tblRE, tblER};
  QFileSystemWatcher* FTableFolderWatch = nullptr;  // made by WatchTableFolder

  int32_t FRoPercent = 50;
  int32_t FEnPercent = 50;
  int32_t FArticlePercent = 30;  // the article pane's share of the split
  int32_t FZoom = 0;             // zoom steps of the pane's and the list's text
  bool FArticlePercentApplied = false;
  double FArticleShare = 30;  // the pane's share kept through resizes, in percent
  // The stored share in hundredths of a percent (ArticleShare), so that a split comes back
  // within a pixel; -1 when only the whole percent (ArticlePercent) was stored.
  int32_t FArticleHundredths = -1;
  QString FArticleShown;  // what the pane holds, so an unchanged entry costs nothing
  bool FKeyRepeating = false;   // a key held down is repeating
  bool FArticleWaits = false;   // the pane waits for the list to settle
  QTimer FArticleSettleTimer;  // shows the waiting entry once the list stands still
  bool FKeyPreview = true;
  bool FShown = false;
  bool FFirstPainted = false;
  bool FPlacementAwaitsFrame = false;
  std::optional<int> FEndCode;
  QStringList FTableFolders;

  // The word-form thread and its worker, the newest request, the word-form step of each
  // direction, and the pause after which suggestions are asked for.
  QThread FFormsThread;
  TFormsWorker* FFormsWorker = nullptr;
  std::atomic<quint64> FFormsRequest{0};
  std::unique_ptr<TWordFormLookup> FRoForms, FEnForms;  // null: no word forms that way
  bool FBoxAwaitsForms = false;  // the box's word-form step waits for a dictionary load
  QString FPendingPopup;         // a popup text waiting for the spelling dictionaries, or empty
  QTimer FSuggestTimer;

  // Search in the articles: the mode, its item and list, the pause after typing, each
  // direction's search (made at its first use) and the words searched last.
  bool FSearchMode = false;
  QAction* miSearchArticles = nullptr;
  QListWidget* lstSearchHits = nullptr;
  QTimer FSearchTimer;
  std::shared_ptr<TArticleSearch> FSearchRE, FSearchER;
  QStringList FSearchWords;

  // History: the store, the second an entry must stand to be settled on, and whether the
  // window is going to an entry of it (which records nothing).
  std::shared_ptr<THistoryStore> FHistory;
  QTimer FHistorySettle;
  bool FGoingThroughHistory = false;

  std::shared_ptr<TFavouritesStore> FFavourites;
  QToolButton* btnFavourite = nullptr;  // on the article pane: the star
  QPointer<TdlgEntryList> dlgHistory, dlgFavourites;
};
