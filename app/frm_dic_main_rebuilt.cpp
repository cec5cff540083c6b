// The window over a dictionary that mkdict rebuilds while it runs. A new build
// goes in place by one switch of the folder's pointer (dictionary/file_set.h);
// the open tables keep reading the build they opened (their memo files and
// indexes come from the same), and the window moves to the new build when the
// folder tells of a change, back in the event loop. After a change of the user's
// library the window moves to the library's tables, or back to the installed ones
// when the library has none left.
#include <stdlib.h>

#include <QDir>
#include <QFileSystemWatcher>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <string>

#include "app/frm_dic_main.h"
#include "platform/ui/exception_report.h"

namespace {

// Whether the file table's name leads to now is another than the one it opened.
bool Replaced(const TALPTable& table) {
  if (!table.Active() || !table.Handle()) return false;
  std::unique_ptr<char, decltype(&std::free)> now(::realpath(table.FullPath().c_str(), nullptr),
                                                  &std::free);
  return now && table.Handle()->Path != now.get();
}

}  // namespace

void TfrmDicMain::WatchTableFolder() {
  FTableFolderWatch = new QFileSystemWatcher(QStringList{QDir::currentPath()}, this);
  connect(FTableFolderWatch, &QFileSystemWatcher::directoryChanged, this,
          &TfrmDicMain::MoveToRebuiltTables);
}

void TfrmDicMain::MoveToRebuiltTables() {
  if (!Replaced(tblRE) && !Replaced(tblER)) return;
  ReopenTables(Replaced);
}

void TfrmDicMain::MoveToLibraryTables() {
  const QString library = LibraryTableFolder();
  QStringList folders = FTableFolders;
  folders.removeAll(library);
  const QDir dir(library);
  if (dir.exists(tblRE.TableName().c_str()) || dir.exists(tblER.TableName().c_str()))
    folders.prepend(library);
  const QString before = QDir::currentPath();
  FTableFolders = folders;
  MakeTableFolderCurrent(folders);
  if (QDir::currentPath() == before) {
    MoveToRebuiltTables();  // the same folder: the tables follow its new build
    return;
  }
  FTableFolderWatch->removePaths(FTableFolderWatch->directories());
  FTableFolderWatch->addPath(QDir::currentPath());
  ReopenTables([](const TALPTable&) { return true; });
}

void TfrmDicMain::ReopenTables(const std::function<bool(const TALPTable&)>& which) {
  TALPTable& shown = Shows(tblRE) ? tblRE : tblER;
  std::string headword;
  if (shown.Active() && !shown.IsEmpty()) headword = shown.Fields(0)->DisplayText();
  CaptureProportion();
  for (TALPTable* table : {&tblRE, &tblER}) {
    if (!which(*table)) continue;
    table->Close();
    OpenTable(*table);
  }
  rbRE->setEnabled(tblRE.Active());
  rbER->setEnabled(tblER.Active());
  if (!shown.Active()) {
    // The new tables lack the direction shown: the other one is shown.
    TALPTable& other = &shown == &tblRE ? tblER : tblRE;
    if (other.Active()) (&other == &tblRE ? rbRE : rbER)->setChecked(true);
    return;
  }
  SetColumnWidths(Shows(tblER) ? FEnPercent : FRoPercent);
  RunReportingExceptions([&] {
    if (headword.empty() || !shown.Locate(shown.Fields(0)->FieldName(), TVariant(headword),
                                          loPartialKey))
      edCuvantChange();  // the entry is gone: the search text is looked up again
  });
}
