// The pictures of the window's and the popup's tool buttons, drawn at the size asked for.
#pragma once

#include <QIcon>

// A pin (stay on top), an "i" (about), a cross (close), three lines (the menu), a speaker
// (speak the headword).
enum class Picture { Pin, About, Close, Menu, Speaker };

QIcon DrawPicture(Picture kind, int size);
