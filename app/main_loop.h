// The program's run: the event loop of the dictionary window.
#pragma once

class TfrmDicMain;

// Runs the event loop until window closes and returns the exit code (0). The run ends with
// the window also when it closes while hidden in the notification area (the tray menu's
// "Close"), which the platform does not count as the last window closing.
int RunUntilClosed(TfrmDicMain& window);
