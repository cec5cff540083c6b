// An icon made of picture files of known sizes whose pictures are read only when one of
// them is first asked for (drawn, or taken as a pixmap): making the icon, setting it on
// a window and listing its sizes read no file. From the first use on it behaves exactly
// as an icon built with QIcon::addFile from the same files.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <vector>

struct TIconFile {
  QString path;
  QSize size;  // the picture's size in the file, as the icon lists it before reading
};

// files: the pictures at Normal mode, Off state, in the order they are added.
QIcon DeferredFileIcon(std::vector<TIconFile> files);
