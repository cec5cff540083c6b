// Desktop wiring of the dictionary window: the single-instance check, the stored
// stay-on-top state, the stay-on-top and about buttons, and Escape (to the tray).
// Each routine is called at its fixed point of the window's sequences.
#include "app/frm_dic_main.h"

// Creation, before anything else. Answers false when this start must end at once,
// with FEndCode set to the exit code (the single-instance check hands over and ends: 1).
bool TfrmDicMain::DesktopCreateFirst() { return true; }

// Creation, after the direction has been chosen: restore the stored "OnTop" state
// (button down without running its click handler, window kept on top).
void TfrmDicMain::DesktopCreateLast() {}

// Close, right after "ER" is stored and before the proportion is captured: store "OnTop".
void TfrmDicMain::DesktopCloseStep() {}

// Escape went down anywhere in the window; the key is already swallowed.
void TfrmDicMain::DesktopEscape() {}

// The stay-on-top button was toggled by the user.
void TfrmDicMain::btnOnTopClick() {}

// The about button was clicked.
void TfrmDicMain::btnAboutClick() {}
