// The dictionary window's behaviour: creation, lookup, direction switch, layout, keys,
// sizing limits and close.
#include "app/frm_dic_main.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>

#include "app/article_view.h"
#include "app/frm_word_popup.h"
#include "dataset/lookup_rule.h"
#include "platform/settings/form_settings.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/exception_report.h"

// The installed data folder, relative to the installed program's folder: an installed
// tree finds its dictionaries wherever it was put (any prefix, also under DESTDIR).
#ifndef VEXA_DATA_DIR_FROM_BIN
#define VEXA_DATA_DIR_FROM_BIN "../share/vexa-dictionary"
#endif

namespace {

constexpr int kMinOuterWidth = 338;
constexpr int kMinOuterHeight = 200;
constexpr int kAboutShownAbove = 368;  // outer width above which btnAbout is shown
constexpr int kMinColumnWidth = 16;  // pixels
const char* const kEmptyTextKey = "a";

}  // namespace

TfrmDicMain::TfrmDicMain(const QStringList& tableFolders, QWidget* parent) : QWidget(parent) {
  CreateControls();
  CreateHistory();
  CreateFavourites();
  ConnectHandlers();
  GetMinMaxInfo();
  FormCreate(tableFolders.isEmpty() ? DefaultTableFolders() : tableFolders);
}

TfrmDicMain::~TfrmDicMain() {
  StopForms();
  qApp->removeEventFilter(this);
  dsDictionar.OnStateChange = nullptr;  // no lookups while the window goes away
  dsDictionar.OnDataChange = nullptr;
  grdDictionar->SetDataSource(nullptr);
  dsDictionar.SetDataSet(nullptr);
}

QStringList TfrmDicMain::DefaultTableFolders() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  QStringList folders{programFolder,
                      QDir::cleanPath(programFolder + QStringLiteral("/" VEXA_DATA_DIR_FROM_BIN))};
  const QDir library(LibraryTableFolder());
  if (library.exists(QStringLiteral("re.dat")) || library.exists(QStringLiteral("er.dat")))
    folders.prepend(library.path());
  return folders;
}

QString TfrmDicMain::LibraryTableFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/vexa-dictionary/tables");
}

// ---- Creation and show ---------------------------------------------------------------

void TfrmDicMain::FormCreate(const QStringList& tableFolders) {
  FTableFolders = tableFolders;
  if (!DesktopCreateFirst()) return;
  RunReportingExceptions([this] {
    FRoPercent = ReadFormInteger(*this, QStringLiteral("RoPercent"), 50);
    FEnPercent = ReadFormInteger(*this, QStringLiteral("EnPercent"), 50);
    FArticlePercent = ReadFormInteger(*this, QStringLiteral("ArticlePercent"), FArticlePercent);
    FArticleHundredths = ReadFormInteger(*this, QStringLiteral("ArticleShare"), -1);
    SetZoom(ReadFormInteger(*this, QStringLiteral("Zoom"), 0));
  });
  MakeTableFolderCurrent(tableFolders);
  if (OpenTable(tblRE)) rbRE->setEnabled(true);
  if (OpenTable(tblER)) rbER->setEnabled(true);
  if (!tblRE.Active() && !tblER.Active()) {
    FEndCode = 0;  // nothing to show: the program says where it looked and ends
    return;
  }
  if (tblRE.Active() && tblER.Active()) {
    bool er = false;
    RunReportingExceptions([&] { er = ReadFormBool(*this, QStringLiteral("ER")); });
    rbER->setChecked(er);
    rbRE->setChecked(!rbER->isChecked());
  } else {
    rbER->setChecked(tblER.Active());
    rbRE->setChecked(tblRE.Active());
  }
  WatchTableFolder();
  StartForms();
  DesktopCreateLast();
  PopupCreateLast();
}

// The first folder holding either table becomes the current folder; with none, the first.
void TfrmDicMain::MakeTableFolderCurrent(const QStringList& tableFolders) {
  for (const QString& folder : tableFolders) {
    const QDir dir(folder);
    if (dir.exists(tblRE.TableName().c_str()) || dir.exists(tblER.TableName().c_str())) {
      QDir::setCurrent(dir.absolutePath());
      return;
    }
  }
  if (!tableFolders.isEmpty()) QDir::setCurrent(tableFolders.front());
}

// A table that cannot be opened stays closed, without a message.
bool TfrmDicMain::OpenTable(TALPTable& table) {
  try {
    table.Open();
  } catch (const std::exception&) {
    return false;
  }
  return table.Active();
}

void TfrmDicMain::FormShow() {
  // Before the desktop has framed the window its outer and inner sizes read alike; the
  // stored outer placement is then applied once more when the frame becomes known.
  FPlacementAwaitsFrame = frameGeometry() == geometry();
  RunReportingExceptions([this] { LoadFormPlacement(*this); });
}

void TfrmDicMain::ApplyPlacementOnceFramed() {
  if (!FPlacementAwaitsFrame || frameGeometry() == geometry()) return;
  FPlacementAwaitsFrame = false;
  RunReportingExceptions([this] { LoadFormPlacement(*this); });
}

// What is not on the first screen is made once that screen has been painted.
void TfrmDicMain::AfterFirstPaint() {
  SuggestList();
  ShowSpeakButton();
}

void TfrmDicMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  GetMinMaxInfo();
  if (event->spontaneous() || FShown) return;  // back from the tray is not a new showing
  FShown = true;
  FormShow();
}

// Hidden into the notification area (or by anything else): the place the desktop chose is
// pinned, so the window comes back exactly where it stood, also in a first run that has no
// stored placement to come back to.
void TfrmDicMain::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous() && !testAttribute(Qt::WA_Moved)) move(pos());
}

// ---- Lookup ------------------------------------------------------------------------------

bool TfrmDicMain::LocateText(TALPTable& table, const QString& text) {
  bool found = false;
  // The word-form step runs apart, off the keystroke path (frm_dic_main_forms.cpp).
  const std::string key = ToAnsiKey(text).toStdString();
  RunReportingExceptions(
      [&] { found = LocateByRule(table, key, kLookupStepsWithoutForms).has_value(); });
  return found;
}

// The search text, or "a" for an empty box.
QString TfrmDicMain::SearchKey() const {
  const QString text = edCuvant->text();
  return text.isEmpty() ? QString::fromLatin1(kEmptyTextKey) : text;
}

void TfrmDicMain::edCuvantChange() {
  if (FSearchMode) return FSearchTimer.start();  // the articles are searched once typing stops
  const QString text = SearchKey();
  bool found = false;
  if (Shows(tblRE)) {
    if (tblRE.Active()) found = LocateText(tblRE, text);
  } else if (tblER.Active()) {
    found = LocateText(tblER, text);
  }
  AskForms(found);
  AwaitSettledEntry(found);
}

// Like the lookup, with the text as it is, also when empty.
void TfrmDicMain::dsDictionarStateChange() {
  if (Shows(tblRE) && tblRE.Active()) LocateText(tblRE, edCuvant->text());
  else if (tblER.Active()) LocateText(tblER, edCuvant->text());
}

// ---- Direction ---------------------------------------------------------------------------

void TfrmDicMain::rbREClick() {
  SwitchDirection(tblRE, tblERENGLEZA, FEnPercent, FRoPercent);
}

void TfrmDicMain::rbERClick() {
  SwitchDirection(tblER, tblREROMANA, FRoPercent, FEnPercent);
}

// Keeps the proportion of the direction being left, shows table with its own proportion
// and looks the search text up in it.
void TfrmDicMain::SwitchDirection(TALPTable& table, const TField* leftField,
                                  int32_t& leftPercent, const int32_t& shownPercent) {
  if (grdDictionar->ColumnCount() == 2 && grdDictionar->width() > 0)
    leftPercent = GetColumnPercent(leftField);
  if (!table.Active()) return;
  dsDictionar.SetDataSet(&table);
  SetColumnWidths(shownPercent);
  AskForms(LocateText(table, SearchKey()));
}

// ---- Columns -------------------------------------------------------------------------------

// First column W * p / 100; the second fills the rest of the grid up to its right edge, so
// the grid has nothing to scroll sideways into (a cell too narrow for its text shows it as
// a tooltip, and the pane shows the whole article). A first column dragged past the edge
// still leaves the other column wide enough to be seen and dragged back.
void TfrmDicMain::SetColumnWidths(int32_t percent) {
  if (grdDictionar->ColumnCount() < 2) return;
  const int64_t width = grdDictionar->width();
  const auto atLeastVisible = [](int64_t w) {
    return static_cast<int>(std::clamp<int64_t>(w, kMinColumnWidth, 1 << 20));
  };
  const int first = atLeastVisible(width * percent / 100);
  grdDictionar->SetColumnWidth(0, first);
  grdDictionar->SetColumnWidth(1, atLeastVisible(grdDictionar->viewport()->width() - first));
}

// Rounded to the nearest whole percent: a width set from a share reads back as that same
// share, so the proportions do not creep smaller from one run to the next.
int TfrmDicMain::GetColumnPercent(const TField* field) const {
  const int width = grdDictionar->width();
  if (width <= 0 || grdDictionar->ColumnCount() < 2) return 0;
  const int column = grdDictionar->ColumnField(0) == field ? 0 : 1;
  return static_cast<int>((int64_t{grdDictionar->ColumnWidth(column)} * 100 + width / 2) / width);
}

// The shown direction's proportion, as the grid reports its columns now.
void TfrmDicMain::CaptureProportion() {
  if (grdDictionar->ColumnCount() < 2 || grdDictionar->width() <= 0) return;
  if (Shows(tblER)) FEnPercent = GetColumnPercent(tblERENGLEZA);
  else FRoPercent = GetColumnPercent(tblREROMANA);
}

void TfrmDicMain::grdDictionarMouseUp() { CaptureProportion(); }

// ---- Layout and sizing ----------------------------------------------------------------------

void TfrmDicMain::FormResize() {
  const bool aboutShown = frameGeometry().width() > kAboutShownAbove;
  btnAbout->setVisible(aboutShown);
  if (aboutShown) {
    btnClose->move(btnAbout->x() + btnAbout->width() + 1, btnClose->y());
    gbButtons->resize(3 * btnAbout->width() + 13, gbButtons->height());
  } else {
    btnClose->move(btnOnTop->x() + btnOnTop->width() + 1, btnClose->y());
    gbButtons->resize(2 * btnAbout->width() + 11, gbButtons->height());
  }
  if (btnMenu) PlaceMenuButton();
  SetColumnWidths(Shows(tblRE) ? FRoPercent : FEnPercent);
}

void TfrmDicMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid and its article pane keep their distance to all four edges.
  splDictionar->setGeometry(8, 72, std::max(0, width() - 16), std::max(0, height() - 80));
  ApplyArticlePercent();
  GetMinMaxInfo();
  FormResize();
  PlaceFormsStatus();
}

void TfrmDicMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  GetMinMaxInfo();
}

// The smallest outer size is 338 x 200; the frame's share is known once the window is
// placed, so the limit is renewed whenever the window is shown, moved or resized.
void TfrmDicMain::GetMinMaxInfo() {
  const QSize frame = frameGeometry().size() - size();
  const QSize limit(std::max(0, kMinOuterWidth - frame.width()),
                    std::max(0, kMinOuterHeight - frame.height()));
  if (minimumSize() != limit) setMinimumSize(limit);
}

// ---- Keys ------------------------------------------------------------------------------------

bool TfrmDicMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memArticol && event->type() == QEvent::Resize) PlaceSpeakButton();
  if (watched == this) {
    if (event->type() == QEvent::WindowDeactivate) FAltAlone = false;  // Alt+Tab went elsewhere
    ApplyPlacementOnceFramed();  // the frame is known from the first framed event on
    if (event->type() == QEvent::Paint && !FFirstPainted) {
      FFirstPainted = true;
      QMetaObject::invokeMethod(this, &TfrmDicMain::AfterFirstPaint, Qt::QueuedConnection);
    }
  }
  if (event->type() == QEvent::Shortcut && (watched == rbRE || watched == rbER))
    return DirectionShortcut(static_cast<QRadioButton*>(watched));
  const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  auto* widget = qobject_cast<QWidget*>(watched);
  const bool ownKey = widget && widget->window() == this;
  if (btnMenu && ownKey && (keyEvent || event->type() == QEvent::ShortcutOverride) &&
      MenuKey(*static_cast<QKeyEvent*>(event)))
    return true;
  // A browse key the window passes on to the grid (no key preview meanwhile) is the same key.
  if (keyEvent && FKeyPreview && ownKey) NoteKeyRepeat(*static_cast<QKeyEvent*>(event));
  if (event->type() == QEvent::MouseButtonPress && ownKey &&
      HistoryMouse(*static_cast<QMouseEvent*>(event)))
    return true;
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == grdDictionar && key->matches(QKeySequence::Copy)) return grdDictionarCopy();
  // The window sees a key before the focused control does (key down before key press).
  if (FKeyPreview && widget && widget->window() == this &&
      FormKeyDown(key->key(), key->modifiers()))
    return true;
  if (watched == edCuvant && edCuvantKeyPress(key->text())) return true;
  if (watched == grdDictionar && grdDictionarTypeAhead(*key)) return true;
  return QWidget::eventFilter(watched, event);
}

// Alt+R and Alt+E choose the direction at once and leave the focus where it was, so the
// keys typed next still go to the search box.
bool TfrmDicMain::DirectionShortcut(QRadioButton* button) {
  if (button->isEnabled()) button->setChecked(true);
  return true;
}

// Ctrl+C in the grid copies the selected row, its cells apart by a tab, with the Romanian
// letters ș ț as the pane shows them.
bool TfrmDicMain::grdDictionarCopy() {
  if (grdDictionar->SelectedRow() >= 0)
    QGuiApplication::clipboard()->setText(WithCommaLetters(grdDictionar->SelectedRowText()));
  return true;
}

// A printable character typed while the grid has the focus goes to the end of the search
// box, as if typed there, and the focus goes with it.
bool TfrmDicMain::grdDictionarTypeAhead(const QKeyEvent& key) {
  const QString text = key.text();
  const auto commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (text.isEmpty() || !text.front().isPrint() || (key.modifiers() & commands)) return false;
  edCuvant->setFocus();
  edCuvant->deselect();
  edCuvant->end(false);
  QKeyEvent typed(QEvent::KeyPress, key.key(), key.modifiers(), text, key.isAutoRepeat(),
                  static_cast<ushort>(key.count()));
  RunReportingExceptions([&] { QCoreApplication::sendEvent(edCuvant, &typed); });
  return true;
}

// The browse keys go to the grid, whichever control has the focus, and no further.
bool TfrmDicMain::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (SuggestionKey(key) || SearchModeKey(key) || HistoryKey(key, modifiers)) return true;
  if (lstSuggest && lstSuggest->hasFocus()) return false;  // the list moves its own rows
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      FKeyPreview = false;  // else the key would come straight back here
      QKeyEvent browseKey(QEvent::KeyPress, key, modifiers);
      // The grid moves, or in the search in the articles the list of hits.
      QWidget* moved = FSearchMode ? static_cast<QWidget*>(lstSearchHits) : grdDictionar;
      RunReportingExceptions([&] { QCoreApplication::sendEvent(moved, &browseKey); });
      FKeyPreview = true;
      return true;
    }
    case Qt::Key_Escape:
      // The topmost open thing closes first: the suggestions, then the window.
      if (SuggestionsShown()) HideSuggestions();
      else DesktopEscape();
      return true;
    default:
      return false;
  }
}

// An Escape character typed into the search box puts nothing into it.
bool TfrmDicMain::edCuvantKeyPress(const QString& typed) { return typed == QLatin1String("\x1b"); }

// ---- Close -------------------------------------------------------------------------------------

void TfrmDicMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  emit Closed();
}

void TfrmDicMain::FormClose() {
  RunReportingExceptions([this] {
    SaveFormPlacement(*this);
    WriteFormBool(*this, QStringLiteral("ER"), rbER->isChecked());
    DesktopCloseStep();
    CaptureProportion();
    WriteFormInteger(*this, QStringLiteral("RoPercent"), FRoPercent);
    WriteFormInteger(*this, QStringLiteral("EnPercent"), FEnPercent);
    WriteFormInteger(*this, QStringLiteral("ArticlePercent"), ArticlePercent());
    WriteFormInteger(*this, QStringLiteral("ArticleShare"), ArticleHundredths());
    WriteFormInteger(*this, QStringLiteral("Zoom"), FZoom);
  });
}

void TfrmDicMain::btnCloseClick() { close(); }
