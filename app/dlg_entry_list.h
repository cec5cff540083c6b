// A small list of the user's entries (the history, the favourites): a filter box over the
// list, Enter or a double click takes the window to the current entry, Remove drops it and
// Clear drops them all. What the list holds and what each button does is given by the window.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QHBoxLayout;

struct TEntryRow {
  QString Text;
  int Index;  // the entry's index in its store
};

class TdlgEntryList : public QDialog {
  Q_OBJECT
 public:
  using TRows = std::function<QList<TEntryRow>(const QString& filter)>;
  using TAction = std::function<void(int index)>;
  TdlgEntryList(QWidget* parent, const QString& name, TRows rows, TAction take, TAction remove,
                std::function<void()> clear);
  // A further button at the end of the button row, named name.
  QPushButton* AddButton(const char* name, const QString& text);
  // Fills the list again from the store, keeping the filter.
  void Refresh();

 private:
  int CurrentIndex() const;
  void TakeCurrent();

  TRows FRows;
  TAction FTake, FRemove;
  std::function<void()> FClear;
  QLineEdit* edFilter = nullptr;
  QListWidget* lstEntries = nullptr;
  QHBoxLayout* FButtons = nullptr;
};
