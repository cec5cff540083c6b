// The window over a dictionary that mkdict rebuilds while it runs. A new build
// goes in place by one switch of the folder's pointer (dictionary/file_set.h);
// the open tables keep reading the build they opened (their memo files and
// indexes come from the same), and the window moves to the new build when the
// folder tells of a change, back in the event loop.
#include <stdlib.h>

#include <QDir>
#include <QFileSystemWatcher>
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
  TALPTable& shown = Shows(tblRE) ? tblRE : tblER;
  std::string headword;
  if (shown.Active() && !shown.IsEmpty()) headword = shown.Fields(0)->AsString();
  CaptureProportion();
  for (TALPTable* table : {&tblRE, &tblER}) {
    if (!Replaced(*table)) continue;
    table->Close();
    OpenTable(*table);
  }
  if (!shown.Active()) return;
  SetColumnWidths(Shows(tblER) ? FEnPercent : FRoPercent);
  RunReportingExceptions([&] {
    if (headword.empty() || !shown.Locate(shown.Fields(0)->FieldName(), TVariant(headword),
                                          loPartialKey))
      edCuvantChange();  // the entry is gone: the search text is looked up again
  });
}
