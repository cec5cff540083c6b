// The controls of the dictionary window: names, captions, hints, fonts, places and
// tab order, and the two tables with their persistent fields.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>

#include "app/article_view.h"
#include "app/frm_dic_main.h"
#include "app/tool_pictures.h"
#include "dataset/table_paths.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/lower_case_validator.h"

namespace {

constexpr int kSearchMaxLength = 59;

// Tahoma, or where it is missing a sans-serif face of similar width.
QFont TahomaFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
  // Sized in pixels, not points, so the text keeps its proportion to the fixed pixel places given
  // to the controls whatever the screen's font resolution.
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// The parent owns the new widget, so nothing here deletes it. The place is relative to that
// parent, not to the window.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name, QRect place) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(place);
  return widget;
}

// Changes the weight alone: the font is copied from the widget first, so the family and pixel size
// it has from its parent stay.
void MakeBold(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

// The button shows a picture without text, so the hint also serves as its accessible name; without
// that a screen reader would have nothing to read out.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, QRect place, const QString& hint,
                             Picture picture, int pictureSize) {
  auto* button = Make<QToolButton>(parent, name, place);
  button->setAutoRaise(true);  // flat
  // A click leaves the focus where it was, so typing goes on in the search box or the grid, and
  // Tab passes the button by.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setIcon(DrawPicture(picture, pictureSize));
  button->setIconSize(QSize(pictureSize, pictureSize));
  return button;
}

// The last two numbers are easily swapped: width is how wide the column is shown, size is the
// length the field is created with. ROMANA in tblRE is shown 30 wide but has size 32. The pointer
// returned refers to the field the table handed back; the caller must not delete it.
TField* AddTextField(TALPTable& table, const char* name, const QString& label, int width,
                     int size) {
  TField& field = table.CreatePersistentField(name, ftString, size);
  field.SetDisplayLabel(ToAnsiText(label).toStdString());
  field.SetDisplayWidth(width);
  field.SetReadOnly(true);
  return &field;
}

// Sets the table up without opening it, which is why the direction buttons start disabled.
void SetUpTable(TALPTable& table, const char* name, const char* tableName) {
  table.Name = name;
  table.SetTableName(tableName);
  table.SetReadOnly(true);
  table.SetWatchChanges(true);
  table.SetExclusive(false);
}

}  // namespace

// The order matters: CreateArticlePane puts its view into the splitter made by CreateGrid, and the
// tab order can be set once the grid, the direction buttons and the search box exist.
// ConnectHandlers needs all of these in place.
void TfrmDicMain::CreateControls() {
  setObjectName(QStringLiteral("frmDicMain"));
  setWindowTitle(QStringLiteral("Vexa Dictionary"));
  // Children without a font of their own take this one; the grid and the article pane set theirs.
  setFont(TahomaFont(11, false));
  resize(665, 412);  // client size as designed
  CreateGrid();      // first in tab order, so it has the focus at start
  CreateArticlePane();
  CreateSenseGroup();
  CreateSearchGroup();
  CreateButtonsGroup();
  setTabOrder(grdDictionar, rbRE);
  setTabOrder(rbRE, rbER);
  setTabOrder(rbER, edCuvant);
  grdDictionar->setFocus();
  CreateFormsControls();
  CreateSpeakControls();
  CreateTables();
}

void TfrmDicMain::CreateSearchGroup() {
  gbSearch = Make<QGroupBox>(this, "gbSearch", QRect(8, 6, 141, 56));
  edCuvant = Make<QLineEdit>(gbSearch, "edCuvant", QRect(8, 24, 125, 21));
  edCuvant->setMaxLength(kSearchMaxLength);
  edCuvant->setValidator(new TLowerCaseValidator(kSearchMaxLength, edCuvant));
  MakeBold(edCuvant);
  lblSearch = Make<QLabel>(gbSearch, "lblSearch", QRect(8, 8, 0, 0));
  lblSearch->setText(tr("&Search"));
  edCuvant->setAccessibleName(tr("Search"));
  edCuvant->setAccessibleDescription(
      tr("The list goes to the first entry that begins with the typed text"));
  lblSearch->setBuddy(edCuvant);  // Alt+S moves the focus to the search box
  MakeBold(lblSearch);
  // The label was made with an empty size, so it is fitted here, after its text and bold weight
  // are set; fitted earlier, it could cut the caption off.
  lblSearch->adjustSize();
}

// The two radio buttons share a parent, so Qt keeps them exclusive: checking one unchecks the
// other.
void TfrmDicMain::CreateSenseGroup() {
  gbSense = Make<QGroupBox>(this, "gbSense", QRect(157, 6, 85, 56));
  rbRE = Make<QRadioButton>(gbSense, "rbRE", QRect(7, 8, 74, 17));
  rbRE->setText(tr("&RO -> EN"));
  rbRE->setToolTip(tr("Romanian -> English"));
  rbRE->setAccessibleName(tr("Romanian -> English"));
  rbER = Make<QRadioButton>(gbSense, "rbER", QRect(7, 33, 74, 17));
  rbER->setText(tr("&EN  -> RO"));
  rbER->setToolTip(tr("English -> Romanian"));
  rbER->setAccessibleName(tr("English -> Romanian"));
  for (QRadioButton* button : {rbRE, rbER}) {
    MakeBold(button);
    button->setEnabled(false);  // until its table has opened
  }
}

void TfrmDicMain::CreateButtonsGroup() {
  gbButtons = Make<QGroupBox>(this, "gbButtons", QRect(250, 6, 105, 56));
  btnOnTop = MakeSpeedButton(gbButtons, "btnOnTop", QRect(5, 8, 30, 43), tr("Stay On Top"),
                             Picture::Pin, 20);
  btnOnTop->setCheckable(true);  // a toggle that may be up
  btnAbout =
      MakeSpeedButton(gbButtons, "btnAbout", QRect(37, 8, 30, 43), tr("About"), Picture::About, 16);
  btnClose =
      MakeSpeedButton(gbButtons, "btnClose", QRect(69, 8, 30, 43), tr("Close"), Picture::Close, 16);
}

// The splitter leaves a margin of 8 in the 665 by 412 window: 8 + 649 = 657 across and 72 + 332 =
// 404 down.
void TfrmDicMain::CreateGrid() {
  // The grid's place holds a splitter: the grid above, the article pane below.
  splDictionar = Make<QSplitter>(this, "splDictionar", QRect(8, 72, 649, 332));
  splDictionar->setOrientation(Qt::Vertical);
  splDictionar->setChildrenCollapsible(false);
  grdDictionar = Make<TDBGrid>(splDictionar, "grdDictionar", QRect(0, 0, 649, 232));
  // The grid must go in before the article pane: the code that works out the pane's share reads
  // sizes 0 as the grid and 1 as the pane.
  splDictionar->addWidget(grdDictionar);
  grdDictionar->setFont(TahomaFont(11, true));
  grdDictionar->SetTitleFont(TahomaFont(13, true));
  grdDictionar->SetDataSource(&dsDictionar);
  grdDictionar->setAccessibleName(tr("Entries"));
  grdDictionar->setAccessibleDescription(
      tr("The dictionary's headwords and translations; Up, Down, Page Up and Page Down move "
         "in it from the search box"));
}

void TfrmDicMain::CreateArticlePane() {
  // Read-only rich text: selectable and copyable, links followed, not in the tab order.
  memArticol = Make<TArticleView>(splDictionar, "memArticol", QRect(0, 236, 649, 96));
  memArticol->setFocusPolicy(Qt::ClickFocus);
  memArticol->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                      Qt::LinksAccessibleByMouse);
  memArticol->setFont(TahomaFont(13, false));
  memArticol->setAccessibleName(tr("Article"));
  memArticol->setAccessibleDescription(tr("The selected entry's whole article"));
  splDictionar->addWidget(memArticol);
  // Extra height goes to the grid when the splitter grows by itself; ApplyArticlePercent then sets
  // both heights from the kept share.
  splDictionar->setStretchFactor(0, 1);
  splDictionar->setStretchFactor(1, 0);
}

void TfrmDicMain::CreateTables() {
  dsDictionar.AutoEdit = false;
  SetUpTable(tblRE, "tblRE", kRomanianEnglishTable);
  // In both tables the headword field is created before the translation. Keep that order:
  // ShowArticle reads the headword from Fields(0) and falls back to Fields(1) for the translation.
  tblREROMANA = AddTextField(tblRE, "ROMANA", tr("Romanian"), 30, 32);
  tblREENGLEZA = AddTextField(tblRE, "ENGLEZA", tr("English"), 75, 75);
  SetUpTable(tblER, "tblER", kEnglishRomanianTable);
  tblERENGLEZA = AddTextField(tblER, "ENGLEZA", tr("English"), 30, 31);
  tblERROMANA = AddTextField(tblER, "ROMANA", tr("Romanian"), 80, 70);
}

void TfrmDicMain::ConnectHandlers() {
  // textChanged also fires on setText, unlike textEdited. TakeSuggestion, GoToHistoryEntry and
  // FollowCrossReference rely on this to start a lookup by just filling the box.
  connect(edCuvant, &QLineEdit::textChanged, this, &TfrmDicMain::edCuvantChange);
  // A cross-reference looks its word up as if typed; in the popup on a middle or Ctrl+click.
  connect(memArticol, &TArticleView::wordClicked, this, &TfrmDicMain::FollowCrossReference);
  connect(memArticol, &TArticleView::wordForPopup, this, &TfrmDicMain::PopUpEntryFor);
  // A switch of direction toggles both buttons, one off and one on; the test lets just the newly
  // checked one act.
  connect(rbRE, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) rbREClick();
  });
  connect(rbER, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) rbERClick();
  });
  connect(splDictionar, &QSplitter::splitterMoved, this, &TfrmDicMain::splDictionarMoved);
  connect(grdDictionar, &TDBGrid::MouseUp, this, &TfrmDicMain::grdDictionarMouseUp);
  connect(btnClose, &QToolButton::clicked, this, &TfrmDicMain::btnCloseClick);
  connect(btnOnTop, &QToolButton::clicked, this, &TfrmDicMain::btnOnTopClick);
  connect(btnAbout, &QToolButton::clicked, this, &TfrmDicMain::btnAboutClick);
  dsDictionar.OnStateChange = [this](TDataSource&) { dsDictionarStateChange(); };
  dsDictionar.OnDataChange = [this](TDataSource&, TField*) { dsDictionarDataChange(); };
  ConnectArticlePane();
  // These three also fall under the application-wide filter below, so an event for them reaches
  // eventFilter twice, first through the application, unless that first call swallows it.
  edCuvant->installEventFilter(this);
  rbRE->installEventFilter(this);
  rbER->installEventFilter(this);
  qApp->installEventFilter(this);  // key preview: the window sees keys before its controls
}
