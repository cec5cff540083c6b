// The "Dictionaries…" dialog: the user's library (name, kind, format, headwords, on
// or off) in its order, Add (several files at once), Remove, Up, Down, a switch per
// dictionary, and the dictionaries found on this computer to add with a double click.
// Every change runs "vexa-table library" as a process of its own, so the window keeps
// responding; a progress bar and Cancel show while it runs. A refused or cancelled
// change leaves the library and its tables as they were and says why.
#pragma once

#include <QDialog>
#include <QProcess>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TdlgDictionaries : public QDialog {
  Q_OBJECT

 public:
  // library: the library folder (empty: the default one); tool: the vexa-table program
  // (empty: the one beside this program).
  explicit TdlgDictionaries(QWidget* parent = nullptr, const QString& library = {},
                            const QString& tool = {});
  ~TdlgDictionaries() override;

  // Adds dictionary sources, as Add and a dropped file do; kind empty: from the source.
  void AddSources(const QStringList& sources, const QString& kind = {});
  // Whether a change is running.
  bool Busy() const { return FChange != nullptr; }
  // Asks the kind of sources that do not say it ("ro-en", "en-ro", "ro", "en"; empty:
  // none given, the add is dropped). By default a list to choose from.
  std::function<QString(const QStringList& sources)> AskKind;

 signals:
  void TablesChanged();  // a change is in place: the library's tables are rebuilt
  void ChangeFinished(bool done);

 private:
  void CreateControls();
  void Reload();
  void ShowFound();
  // While a change runs: the progress bar and Cancel shown, the controls that change off.
  void ShowChanging(bool changing);
  void RunChange(const QStringList& args);
  void ChangeDone(int exitCode, QProcess::ExitStatus status);
  QStringList ToolArgs(const QStringList& args) const;
  QString SelectedName() const;
  void btnAddClick();
  void btnRemoveClick();
  void MoveSelected(int by);
  void btnCancelClick();
  void SwitchChanged(QTableWidgetItem* item);

  QString FLibrary, FTool;
  QProcess* FChange = nullptr;
  bool FCancelled = false;
  bool FLoading = false;
  QStringList FAddWithoutKind;  // the sources of the running add that gave no kind
  QTableWidget* grdDictionaries = nullptr;
  QListWidget* lstFound = nullptr;
  QPushButton *btnAdd = nullptr, *btnRemove = nullptr, *btnUp = nullptr, *btnDown = nullptr,
              *btnCancel = nullptr;
  QProgressBar* prgBuild = nullptr;
  QLabel* lblStatus = nullptr;
};
