/*
 * Shows rows supplied by callbacks and turns the user's choice back into a store index. Refresh
 * asks FRows for the rows matching the filter and keeps each one's index in its item; TakeCurrent
 * and the Remove button read it through CurrentIndex and pass it to FTake or FRemove. The dialog
 * holds no entries of its own, so the list is refilled after each removal or clear.
 */
#include "app/dlg_entry_list.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TdlgEntryList::TdlgEntryList(QWidget* parent, const QString& name, TRows rows, TAction take,
                             TAction remove, std::function<void()> clear)
    : QDialog(parent), FRows(std::move(rows)), FTake(std::move(take)), FRemove(std::move(remove)),
      FClear(std::move(clear)) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  edFilter->setPlaceholderText(tr("Filter"));
  edFilter->setAccessibleName(tr("Filter"));
  edFilter->setClearButtonEnabled(true);
  lstEntries = new QListWidget(this);
  lstEntries->setObjectName(QStringLiteral("lstEntries"));
  lstEntries->setAccessibleName(tr("Entries"));
  FButtons = new QHBoxLayout;
  QPushButton* removeOne = AddButton("btnRemove", tr("&Remove"));
  QPushButton* clearAll = AddButton("btnClear", tr("C&lear"));
  layout->addWidget(edFilter);
  layout->addWidget(lstEntries);
  layout->addLayout(FButtons);
  connect(edFilter, &QLineEdit::textChanged, this, &TdlgEntryList::Refresh);
  connect(edFilter, &QLineEdit::returnPressed, this, &TdlgEntryList::TakeCurrent);
  connect(lstEntries, &QListWidget::itemActivated, this, &TdlgEntryList::TakeCurrent);
  connect(removeOne, &QPushButton::clicked, this, [this] {
    const int index = CurrentIndex();
    if (index < 0) return;
    // The row is the place in the filtered list, the index the place in the store: with entries 2
    // and 7 shown, row 1 carries index 7.
    const int row = lstEntries->currentRow();
    FRemove(index);
    Refresh();
    // Selects the entry that moved up into the gap, or the new last one: removing row 4 of five
    // selects row 3. An emptied list gives -1, no selection.
    lstEntries->setCurrentRow(std::min(row, lstEntries->count() - 1));
  });
  connect(clearAll, &QPushButton::clicked, this, [this] {
    FClear();
    Refresh();
  });
  resize(360, 420);
  Refresh();
}

QPushButton* TdlgEntryList::AddButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QLatin1String(name));
  // Otherwise Enter in the filter box could also press a button of the dialog, such as Remove.
  button->setAutoDefault(false);
  FButtons->addWidget(button);
  return button;
}

void TdlgEntryList::Refresh() {
  lstEntries->clear();
  for (const TEntryRow& row : FRows(edFilter->text())) {
    auto* item = new QListWidgetItem(row.Text, lstEntries);
    item->setData(Qt::UserRole, row.Index);
  }
  if (lstEntries->count() > 0) lstEntries->setCurrentRow(0);
}

int TdlgEntryList::CurrentIndex() const {
  const QListWidgetItem* item = lstEntries->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : -1;
}

void TdlgEntryList::TakeCurrent() {
  const int index = CurrentIndex();
  if (index >= 0) FTake(index);
}
