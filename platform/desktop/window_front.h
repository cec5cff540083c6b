// Bringing a top-level window back to the user.
#pragma once

class QWidget;

// Takes window out of the minimised state, shows it, puts it in front and makes it active.
void BringToFront(QWidget& window);
