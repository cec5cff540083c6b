// Desktop wiring of the dictionary window: the single-instance check, the tray icon and
// its menu, the stored stay-on-top state, the stay-on-top and about buttons, and Escape
// (to the tray). Each routine is called at its fixed point of the window's sequences.
#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

#include "app/dlg_dic_about.h"
#include "app/frm_dic_main.h"
#include "components/dc_min_tray.h"
#include "app/dlg_dictionaries.h"
#include "components/just_one.h"
#include "components/top_most.h"
#include "platform/settings/form_settings.h"

// Creation, before anything else. Answers false when this start must end at once,
// with FEndCode set to the exit code (another instance runs and was handed over to: 1).
bool TfrmDicMain::DesktopCreateFirst() {
  JustOne = new TJustOne(this);
  JustOne->SetMutexName(QStringLiteral("VexaDictionary"));
  JustOne->SetOnStartInstance([this](TJustOne* sender, const QStringList& params, bool& byDefault) {
    JustOneStartInstance(sender, params, byDefault);
  });
  if (JustOne->HandOverToRunningInstance()) {
    FEndCode = 1;
    return false;
  }
  CreateDesktopComponents();
  return true;
}

// The tray icon with its menu ("Restore" the default item, "Close") and the stay-on-top
// switch, off until the stored state says otherwise.
void TfrmDicMain::CreateDesktopComponents() {
  setWindowIcon(DictionaryIcon());
  pmnuTray = new QMenu(this);
  pmnuTray->setObjectName(QStringLiteral("pmnuTray"));
  QAction* pmiRestore = pmnuTray->addAction(tr("Restore"));
  pmiRestore->setObjectName(QStringLiteral("pmiRestore"));
  pmnuTray->setDefaultAction(pmiRestore);
  connect(pmiRestore, &QAction::triggered, this, &TfrmDicMain::pmiRestoreClick);
  CreatePopupMenuItems();
  QAction* pmiClose = pmnuTray->addAction(tr("Close"));
  pmiClose->setObjectName(QStringLiteral("pmiClose"));
  connect(pmiClose, &QAction::triggered, this, &TfrmDicMain::btnCloseClick);

  CreateMainMenu();

  minTray = new TDCMinTray(this);
  minTray->setObjectName(QStringLiteral("minTray"));
  minTray->SetPopupMenu(pmnuTray);

  TopMost = new TTopMost(this);
  TopMost->setObjectName(QStringLiteral("TopMost"));
  TopMost->SetTopMost(false);
}

// Creation, after the direction has been chosen: restore the stored "OnTop" state
// (button down without running its click handler, window kept on top).
void TfrmDicMain::DesktopCreateLast() {
  if (!ReadFormBool(*this, QStringLiteral("OnTop"))) return;
  {
    const QSignalBlocker quiet(btnOnTop);
    btnOnTop->setChecked(true);
  }
  TopMost->SetTopMost(true);
}

// Close, right after "ER" is stored and before the proportion is captured: store "OnTop".
void TfrmDicMain::DesktopCloseStep() {
  WriteFormBool(*this, QStringLiteral("OnTop"), btnOnTop->isChecked());
  PopupCloseStep();
}

// Escape went down anywhere in the window (the key is already swallowed): minimise; the
// tray component then hides the window into the notification area where there is one.
void TfrmDicMain::DesktopEscape() { showMinimized(); }

// The stay-on-top button was toggled by the user.
void TfrmDicMain::btnOnTopClick() {
  if (TopMost) TopMost->SetTopMost(btnOnTop->isChecked());
}

// The about button: a modal about dialog, freed when it returns.
void TfrmDicMain::btnAboutClick() {
  TdlgDicAbout dialog(this);
  dialog.exec();
}

// The tray menu's "Restore".
void TfrmDicMain::pmiRestoreClick() {
  if (minTray) minTray->RestoreApplication();
}

// Another start handed over. One that asks for a word ("--popup WORD") gets the word's
// popup from this instance, and the window stays where it is; any other brings the window
// back (the guard's default reaction, restore and raise, stays on). Dictionary source
// files it names are added to the library ("Open with" on a running program).
void TfrmDicMain::JustOneStartInstance(TJustOne*, const QStringList& p_lstParams,
                                       bool& p_bDefault) {
  if (const QStringList sources = SourceArguments(p_lstParams); !sources.isEmpty())
    ShowDictionaries()->AddSources(sources);
  const QString word = PopupWordArgument(p_lstParams);
  if (!word.isNull()) {
    p_bDefault = false;
    PopUpEntryFor(word);
    return;
  }
  pmiRestoreClick();
}
