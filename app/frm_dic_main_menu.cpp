// The window's menu: one place builds it, so that later items join here. It opens from the
// menu button beside the tool buttons, with F10, and with Alt pressed and released alone;
// every item is reachable by keyboard. It holds the two triggers of the word popup (also
// where there is no notification area), the user guide (F1, shipped inside the program and
// shown in a window of its own) and the about dialog.
#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/dlg_dictionaries.h"
#include "app/frm_dic_main.h"
#include "app/tool_pictures.h"
#include "app/interface_language.h"

namespace {

constexpr int kMenuButtonWidth = 30;
const QString kGuide = QStringLiteral(":/guide/window.md");

QAction* AddItem(QMenu& menu, const char* name, const QString& text,
                 const QKeySequence& shortcut = {}) {
  QAction* item = menu.addAction(text);
  item->setObjectName(QLatin1String(name));
  item->setShortcut(shortcut);
  return item;
}

}  // namespace

// The guide lives in a resource of this static library, registered at its first use (see
// LoadIconResource). Outside the unnamed namespace, as Q_INIT_RESOURCE needs.
static QString UserGuide() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(vexa_guide);
    return true;
  }();
  (void)loaded;
  QFile file(kGuide);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TdlgDictionaries* TfrmDicMain::ShowDictionaries() {
  if (!dlgDictionaries) {
    dlgDictionaries = new TdlgDictionaries(this);
    dlgDictionaries->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlgDictionaries.data(), &TdlgDictionaries::TablesChanged, this,
            &TfrmDicMain::MoveToLibraryTables);
  }
  dlgDictionaries->show();
  dlgDictionaries->raise();
  return dlgDictionaries;
}

// Only local files are taken: the library keeps a copy of each.
static QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data)
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

void TfrmDicMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmDicMain::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  ShowDictionaries()->AddSources(files);
}

void TfrmDicMain::CreateMainMenu() {
  setAcceptDrops(true);  // a dictionary file dropped on the window is added
  mnuMain = new QMenu(this);
  mnuMain->setObjectName(QStringLiteral("mnuMain"));
  mnuMain->setTitle(tr("Menu"));
  mnuMain->addAction(pmiScanSelection);  // the tray menu's own items: one state, two menus
  mnuMain->addAction(pmiScanCopy);
  mnuMain->addSeparator();
  mnuMain->addAction(CreateSearchMode());
  mnuMain->addSeparator();
  QAction* history = AddItem(*mnuMain, "miHistory", tr("&History…"), QKeySequence(Qt::CTRL | Qt::Key_H));
  history->setShortcutContext(Qt::WindowShortcut);
  addAction(history);  // Ctrl+H works while the menu is closed
  connect(history, &QAction::triggered, this, &TfrmDicMain::ShowHistoryList);
  connect(AddItem(*mnuMain, "miFavourites", tr("&Favourites…")), &QAction::triggered, this,
          &TfrmDicMain::ShowFavouritesList);
  mnuMain->addSeparator();
  CreateLanguageMenu();
  AddZoomItems(*mnuMain);
  connect(AddItem(*mnuMain, "miDictionaries", tr("&Dictionaries…")), &QAction::triggered, this,
          &TfrmDicMain::ShowDictionaries);
  QAction* help = AddItem(*mnuMain, "miHelp", tr("&Help"), QKeySequence(Qt::Key_F1));
  help->setShortcutContext(Qt::WindowShortcut);
  addAction(help);  // F1 works while the menu is closed
  connect(help, &QAction::triggered, this, &TfrmDicMain::miHelpClick);
  connect(AddItem(*mnuMain, "miAbout", tr("&About")), &QAction::triggered, this,
          &TfrmDicMain::btnAboutClick);
  mnuMain->addSeparator();
  connect(AddItem(*mnuMain, "miClose", tr("&Close")), &QAction::triggered, this,
          &TfrmDicMain::btnCloseClick);

  btnMenu = new QToolButton(this);
  btnMenu->setObjectName(QStringLiteral("btnMenu"));
  btnMenu->setAutoRaise(true);
  btnMenu->setFocusPolicy(Qt::NoFocus);
  btnMenu->setIcon(DrawPicture(Picture::Menu, 16));
  btnMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  btnMenu->setToolTip(tr("Menu (F10)"));
  btnMenu->setAccessibleName(tr("Menu"));
  btnMenu->setAccessibleDescription(tr("Opens the menu; F10 or Alt opens it from the keyboard"));
  btnMenu->setPopupMode(QToolButton::InstantPopup);
  btnMenu->setMenu(mnuMain);
  PlaceMenuButton();
}

// The interface language: the desktop's, English or Romanian, kept for the next start.
void TfrmDicMain::CreateLanguageMenu() {
  QMenu* languages = mnuMain->addMenu(tr("Interface &Language"));
  languages->setObjectName(QStringLiteral("mnuLanguage"));
  auto* group = new QActionGroup(languages);
  const TInterfaceLanguage stored = StoredInterfaceLanguage();
  const std::pair<TInterfaceLanguage, QString> choices[] = {
      {TInterfaceLanguage::Desktop, tr("As the &Desktop")},
      {TInterfaceLanguage::English, QStringLiteral("&English")},
      {TInterfaceLanguage::Romanian, QStringLiteral("&Română")}};  // each in its own language
  for (const auto& [language, text] : choices) {
    QAction* item = languages->addAction(text);
    item->setObjectName(QStringLiteral("miLanguage%1").arg(static_cast<int>(language)));
    item->setCheckable(true);
    item->setChecked(language == stored);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, language = language] {
      StoreInterfaceLanguage(language);
      QMessageBox::information(this, windowTitle(),
                               tr("The interface shows in the chosen language from the next "
                                  "start of the program."));
    });
  }
}

// Right of the tool buttons' group, as high as the group.
void TfrmDicMain::PlaceMenuButton() {
  const QRect group = gbButtons->geometry();
  btnMenu->setGeometry(group.right() + 3, group.top() + 8, kMenuButtonWidth, group.height() - 8);
}

// Opens the menu under its button with its first item current, for the keyboard.
void TfrmDicMain::OpenMainMenu() {
  mnuMain->popup(btnMenu->mapToGlobal(QPoint(0, btnMenu->height())));
  for (QAction* item : mnuMain->actions()) {
    if (item->isSeparator() || !item->isEnabled()) continue;
    mnuMain->setActiveAction(item);
    break;
  }
}

// Alt pressed and released with no other key between opens the menu.
bool TfrmDicMain::MenuKey(const QKeyEvent& key) {
  if (key.type() == QEvent::ShortcutOverride) {  // a shortcut may take the key press itself
    if (key.key() != Qt::Key_Alt) FAltAlone = false;
    return false;
  }
  if (key.type() == QEvent::KeyPress) {
    FAltAlone = key.key() == Qt::Key_Alt && !key.isAutoRepeat();
    if (key.key() != Qt::Key_F10 || key.modifiers() != Qt::NoModifier) return false;
    OpenMainMenu();
    return true;
  }
  if (key.type() == QEvent::KeyRelease && key.key() == Qt::Key_Alt && FAltAlone) {
    FAltAlone = false;
    OpenMainMenu();
    return true;
  }
  return false;
}

// The user guide shipped inside the program, in a window of its own (no browser needed).
void TfrmDicMain::miHelpClick() {
  const QString guide = UserGuide();
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("dlgHelp"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("Vexa Dictionary Help"));
  auto* layout = new QVBoxLayout(dialog);
  auto* text = new QTextBrowser(dialog);
  text->setObjectName(QStringLiteral("txtHelp"));
  text->setAccessibleName(tr("User guide"));
  text->setOpenLinks(false);
  text->setMarkdown(guide);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog->resize(640, 520);
  dialog->show();
}
