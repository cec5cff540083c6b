/*
 * Turns a character picture into two one-bit bitmaps, joins them into a QCursor, and lets a holder
 * object push that cursor onto the application's override stack and pop it again.
 */
#include "platform/desktop/hand_cursor.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>

namespace {

// 'X' is black, '.' white, anything else clear; row 0 column 5 is the tip.
const char* const kHandPicture[] = {
    "    XX",          "   X..X",         "   X..X",         "   X..X",         "   X..X",
    "   X..XXX",       "   X..X..XXX",    "   X..X..X..XX",  "XX X..X..X..X.X", "X..X..........X",
    "X...X.........X", " X............X", "  X...........X", "  X..........X",  "   X.........X",
    "   X........X",   "    X.......X",   "    XXXXXXXXX",
};

// A 32 x 32 bitmap with color1 wherever keep(pixel) holds.
QBitmap DrawBitmap(bool (*keep)(char)) {
  QBitmap bitmap(32, 32);
  bitmap.fill(Qt::color0);
  QPainter painter(&bitmap);
  painter.setPen(Qt::color1);
  int y = 0;
  for (const char* row : kHandPicture) {
    // Rows differ in length; pixels past a row's end keep color0 and so stay clear.
    for (int x = 0; row[x]; ++x)
      if (keep(row[x])) painter.drawPoint(x, y);
    ++y;
  }
  return bitmap;
}

}  // namespace

QCursor HandCursor() {
  // QCursor shows bitmap 1 with mask 1 as black, 0 with 1 as white, 0 with 0 as clear; so 'X' is
  // set in both and '.' in the mask alone.
  QBitmap black = DrawBitmap([](char c) { return c == 'X'; });
  QBitmap shape = DrawBitmap([](char c) { return c == 'X' || c == '.'; });
  return QCursor(black, shape, 5, 0);
}

void TAppHandCursor::Hold() {
  // Override cursors stack, so a second Hold must not push: Release pops one entry.
  if (held_) return;
  QGuiApplication::setOverrideCursor(HandCursor());
  held_ = true;
}

void TAppHandCursor::Release() {
  if (!held_) return;
  QGuiApplication::restoreOverrideCursor();
  held_ = false;
}
