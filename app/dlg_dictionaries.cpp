/*
 * Manages the dictionary library by running an outside tool and showing what it reports; the
 * dialog itself writes nothing to the library. Add, remove, move and switch actions all pass
 * through RunChange, which starts one process and disables the controls. ChangeDone then reports
 * the result, reads the list again with Reload and may start an add a second time with a kind the
 * user chose. FChange marks a running change, and FLoading keeps a refill of the table from being
 * taken for the user's clicks.
 */
#include "app/dlg_dictionaries.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "dictionary/library.h"

namespace {

// Both the header labels and the texts array in Reload follow this order. The four text columns
// must stay first and contiguous, since Reload fills colName to colHeadwords in a loop and colOn
// apart.
enum TColumn { colName, colKind, colFormat, colHeadwords, colOn, colCount };

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TdlgDictionaries::TdlgDictionaries(QWidget* parent, const QString& library, const QString& tool)
    : QDialog(parent),
      FLibrary(library),
      FTool(tool.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/vexa-table")
                           : tool) {
  setObjectName(QStringLiteral("dlgDictionaries"));
  setWindowTitle(tr("Dictionaries"));
  // Cancelling the list gives an empty kind, which ChangeDone takes as "do not try again".
  AskKind = [this](const QStringList& sources) {
    bool ok = false;
    const QString kind = QInputDialog::getItem(
        this, tr("Kind of dictionary"),
        tr("%1 does not say its languages. Its kind:").arg(sources.join(QStringLiteral(", "))),
        {QStringLiteral("ro-en"), QStringLiteral("en-ro"), QStringLiteral("ro"),
         QStringLiteral("en")},
        0, false, &ok);
    return ok ? kind : QString();
  };
  // The controls must exist first: Reload fills the table and may write to the status label.
  CreateControls();
  Reload();
  ShowFound();
}

TdlgDictionaries::~TdlgDictionaries() {
  if (FChange) {  // a change still running is stopped; it leaves the library as it was
    // Disconnected before the wait, because waitForFinished can emit finished, and ChangeDone
    // would then run on a dialog being destroyed.
    FChange->disconnect(this);
    FChange->kill();
    FChange->waitForFinished(5000);
  }
}

void TdlgDictionaries::CreateControls() {
  grdDictionaries = new QTableWidget(0, colCount, this);
  grdDictionaries->setObjectName(QStringLiteral("grdDictionaries"));
  grdDictionaries->setHorizontalHeaderLabels(
      {tr("Name"), tr("Kind"), tr("Format"), tr("Headwords"), tr("On")});
  grdDictionaries->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdDictionaries->setSelectionMode(QAbstractItemView::SingleSelection);
  grdDictionaries->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdDictionaries->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  grdDictionaries->verticalHeader()->hide();
  connect(grdDictionaries, &QTableWidget::itemChanged, this, &TdlgDictionaries::SwitchChanged);

  btnAdd = MakeButton(this, "btnAdd", tr("&Add…"));
  btnRemove = MakeButton(this, "btnRemove", tr("&Remove"));
  btnUp = MakeButton(this, "btnUp", tr("&Up"));
  btnDown = MakeButton(this, "btnDown", tr("&Down"));
  connect(btnAdd, &QPushButton::clicked, this, &TdlgDictionaries::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TdlgDictionaries::btnRemoveClick);
  connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnAdd, btnRemove, btnUp, btnDown}) buttons->addWidget(b);
  buttons->addStretch();

  lstFound = new QListWidget(this);
  lstFound->setObjectName(QStringLiteral("lstFound"));
  connect(lstFound, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { AddSources({item->text()}); });

  prgBuild = new QProgressBar(this);
  prgBuild->setObjectName(QStringLiteral("prgBuild"));
  prgBuild->setRange(0, 0);  // busy: the build says no fraction
  prgBuild->hide();
  btnCancel = MakeButton(this, "btnCancel", tr("Cancel"));
  btnCancel->hide();
  connect(btnCancel, &QPushButton::clicked, this, &TdlgDictionaries::btnCancelClick);
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(grdDictionaries, 1);
  top->addLayout(buttons);
  auto* progress = new QHBoxLayout;
  progress->addWidget(prgBuild, 1);
  progress->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 2);
  layout->addWidget(new QLabel(tr("Found on this computer (double click to add):"), this));
  layout->addWidget(lstFound, 1);
  layout->addLayout(progress);
  layout->addWidget(lblStatus);
  resize(640, 480);
}

// Puts the subcommand and the library folder before the action: with the folder /d, {remove, X}
// becomes "library --library /d remove X". With no folder set the option is left out and the tool
// chooses.
QStringList TdlgDictionaries::ToolArgs(const QStringList& args) const {
  QStringList all{QStringLiteral("library")};
  if (!FLibrary.isEmpty()) all << QStringLiteral("--library") << FLibrary;
  return all + args;
}

// Reads the library through "vexa-table library list --json" (quick: nothing is built).
void TdlgDictionaries::Reload() {
  // Runs apart from FChange, so Busy stays false, but the window waits here for up to ten seconds.
  QProcess list;
  list.start(FTool, ToolArgs({QStringLiteral("list"), QStringLiteral("--json")}));
  const bool ok = list.waitForFinished(10000) && list.exitStatus() == QProcess::NormalExit &&
                  list.exitCode() == 0;
  // Output that is not the expected JSON turns into an empty array, so a failed listing leaves the
  // table without rows.
  const QJsonArray dicts =
      QJsonDocument::fromJson(list.readAllStandardOutput()).object().value("dictionaries").toArray();
  if (!ok) lblStatus->setText(QString::fromUtf8(list.readAllStandardError()).trimmed());
  // Setting a cell emits itemChanged; without this flag, filling the On column would make
  // SwitchChanged start a change for a dictionary nobody touched.
  FLoading = true;
  // Remembered by name, not by row, and read before the cells are replaced: after a move the
  // selection follows the dictionary, so pressing Up again moves the same one.
  const QString selected = SelectedName();
  grdDictionaries->setRowCount(static_cast<int>(dicts.size()));
  for (int row = 0; row < dicts.size(); ++row) {
    const QJsonObject d = dicts[row].toObject();
    const QString texts[] = {d.value("name").toString(), d.value("kind").toString(),
                             d.value("format").toString(),
                             QString::number(d.value("headwords").toInteger())};
    for (int col = colName; col <= colHeadwords; ++col)
      grdDictionaries->setItem(row, col, new QTableWidgetItem(texts[col]));
    auto* on = new QTableWidgetItem;
    on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    on->setCheckState(d.value("enabled").toBool() ? Qt::Checked : Qt::Unchecked);
    grdDictionaries->setItem(row, colOn, on);
    if (texts[0] == selected) grdDictionaries->selectRow(row);
  }
  FLoading = false;
}

void TdlgDictionaries::ShowFound() {
  lstFound->clear();
  // The item's text is the source itself, because activating the item hands that text straight to
  // AddSources.
  for (const std::string& source : FindDictionarySources(InstalledDictionaryFolders()))
    lstFound->addItem(QString::fromStdString(source));
}

QString TdlgDictionaries::SelectedName() const {
  const int row = grdDictionaries->currentRow();
  const QTableWidgetItem* item = row >= 0 ? grdDictionaries->item(row, colName) : nullptr;
  return item ? item->text() : QString();
}

void TdlgDictionaries::ShowChanging(bool changing) {
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnRemove, btnUp, btnDown,
                                                    grdDictionaries, lstFound})
    w->setEnabled(!changing);
  prgBuild->setVisible(changing);
  btnCancel->setVisible(changing);
}

void TdlgDictionaries::RunChange(const QStringList& args) {
  if (FChange) return;  // one change at a time
  // Cleared for each run, or an earlier Cancel would make this change count as cancelled too.
  FCancelled = false;
  FChange = new QProcess(this);
  connect(FChange, &QProcess::finished, this, &TdlgDictionaries::ChangeDone);
  ShowChanging(true);
  lblStatus->setText(tr("Rebuilding the dictionaries…"));
  FChange->start(FTool, ToolArgs(args));
}

// Ends a change. FChange is released and the controls are enabled before anything else starts,
// since a second add from here would be turned away by the FChange check.
void TdlgDictionaries::ChangeDone(int exitCode, QProcess::ExitStatus status) {
  const bool done = !FCancelled && status == QProcess::NormalExit && exitCode == 0;
  QString why = QString::fromUtf8(FChange->readAllStandardError()).trimmed();
  why = why.section(QLatin1Char('\n'), -1);  // the last line says what was refused
  // Deleted later, not at once: this slot is running inside the process object's own signal.
  FChange->deleteLater();
  FChange = nullptr;
  ShowChanging(false);
  if (done) lblStatus->setText(tr("The dictionaries are rebuilt."));
  else if (FCancelled) lblStatus->setText(tr("Cancelled: the dictionaries are as they were."));
  else lblStatus->setText(tr("Not changed: %1").arg(why));
  // Needed after a refused change as well: a box the user ticked already shows the new state, and
  // the listing puts back the stored one.
  Reload();
  // Taken and emptied in one step, so the sources of this add cannot be mistaken for those of a
  // later change.
  const QStringList withoutKind = std::exchange(FAddWithoutKind, {});
  // Example: adding a.txt without a kind is refused with a last line that mentions --kind; the
  // user picks en-ro, and the add runs again as "add a.txt --kind en-ro". The second run has a
  // kind, so FAddWithoutKind stays empty and the question is not repeated.
  if (!done && !FCancelled && !withoutKind.isEmpty() && why.contains(QLatin1String("--kind"))) {
    const QString kind = AskKind(withoutKind);
    if (!kind.isEmpty()) {
      AddSources(withoutKind, kind);
      // ChangeFinished is left to the second run, so listeners get one result for the whole add.
      return;
    }
  }
  if (done) emit TablesChanged();
  emit ChangeFinished(done);
}

void TdlgDictionaries::AddSources(const QStringList& sources, const QString& kind) {
  if (sources.isEmpty()) return;
  QStringList args{QStringLiteral("add")};
  args += sources;
  if (!kind.isEmpty()) args << QStringLiteral("--kind") << kind;
  // Checked here as well as in RunChange: otherwise the line below would replace the sources
  // belonging to the add still running.
  if (FChange) return;
  RunChange(args);
  if (kind.isEmpty()) FAddWithoutKind = sources;
}

void TdlgDictionaries::btnAddClick() {
  AddSources(QFileDialog::getOpenFileNames(
      this, tr("Add dictionaries"), QString(),
      tr("Dictionaries (*.ifo *.index *.dsl *.dsl.dz *.xdxf *.tsv *.txt);;All files (*)")));
}

void TdlgDictionaries::btnRemoveClick() {
  const QString name = SelectedName();
  if (!name.isEmpty()) RunChange({QStringLiteral("remove"), name});
}

void TdlgDictionaries::MoveSelected(int by) {
  const int row = grdDictionaries->currentRow(), to = row + by;
  // Up on the first row gives -1 and Down on the last gives rowCount; both do nothing, as does
  // having no current row.
  if (row < 0 || to < 0 || to >= grdDictionaries->rowCount()) return;
  // The position sent counts from 1: Up on the third row (row 2) gives to = 1 and sends "2".
  RunChange({QStringLiteral("move"), SelectedName(), QString::number(to + 1)});
}

void TdlgDictionaries::btnCancelClick() {
  if (!FChange) return;
  // Set before the process ends, so that ChangeDone reports a cancel and not a refusal. The
  // controls stay disabled until then, as terminate only asks the process to stop.
  FCancelled = true;
  FChange->terminate();
}

void TdlgDictionaries::SwitchChanged(QTableWidgetItem* item) {
  if (FLoading || !item || item->column() != colOn) return;
  const QTableWidgetItem* name = grdDictionaries->item(item->row(), colName);
  if (!name) return;
  RunChange({item->checkState() == Qt::Checked ? QStringLiteral("enable") : QStringLiteral("disable"),
             name->text()});
}
