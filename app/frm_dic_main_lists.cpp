// The History and Favourites lists (Ctrl+H and the menu's "History…", "Favourites…"): the
// history newest first with its direction, the favourites in the order added; each taking the
// window to an entry, removing one or all. The history list also switches the history off and
// on (kept in the settings; off, nothing is recorded); the favourites list exports them as CSV
// or TSV with each article's plain text.
#include <QCheckBox>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include "app/article_text.h"
#include "app/dlg_entry_list.h"
#include "app/entry_filter.h"
#include "app/favourites_store.h"
#include "app/frm_dic_main.h"
#include "app/history_store.h"
#include "dictionary/rich_text.h"
#include "platform/settings/form_settings.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/exception_report.h"

namespace {

const QString kHistoryOff = QStringLiteral("HistoryOff");

void ShowList(QDialog* list, const QString& title) {
  list->setAttribute(Qt::WA_DeleteOnClose);
  list->setWindowTitle(title);
  list->show();
  list->raise();
  list->activateWindow();
}

// "headword  (RO-EN)", a row of either list.
QString RowText(const QString& direction, const QString& headword) {
  return headword + QStringLiteral("  (") + direction + QLatin1Char(')');
}

}  // namespace

void TfrmDicMain::ApplyStoredHistorySwitch() {
  FHistory->SetEnabled(!ReadFormBool(*this, kHistoryOff));
}

TdlgEntryList* TfrmDicMain::ShowHistoryList() {
  if (dlgHistory) {
    dlgHistory->raise();
    return dlgHistory;
  }
  auto rows = [this](const QString& filter) {
    QList<TEntryRow> shown;
    for (int index : FHistory->NewestFirst(filter)) {
      const THistoryEntry& entry = FHistory->Entries()[index];
      shown.append({RowText(entry.Direction, entry.Headword), index});
    }
    return shown;
  };
  auto take = [this](int index) { GoToHistoryEntry(&FHistory->Entries()[index]); };
  dlgHistory = new TdlgEntryList(
      this, QStringLiteral("dlgHistory"), rows, take, [this](int index) { FHistory->Remove(index); },
      [this] { FHistory->Clear(); });
  auto* keep = new QCheckBox(tr("&Keep a history"), dlgHistory);
  keep->setObjectName(QStringLiteral("chkKeepHistory"));
  keep->setChecked(FHistory->Enabled());
  dlgHistory->layout()->addWidget(keep);
  connect(keep, &QCheckBox::toggled, this, [this](bool on) {
    FHistory->SetEnabled(on);
    WriteFormBool(*this, kHistoryOff, !on);
  });
  ShowList(dlgHistory, tr("History"));
  return dlgHistory;
}

TdlgEntryList* TfrmDicMain::ShowFavouritesList() {
  if (dlgFavourites) {
    dlgFavourites->raise();
    return dlgFavourites;
  }
  auto rows = [this](const QString& filter) {
    QList<TEntryRow> shown;
    const QList<TFavourite>& all = FFavourites->Entries();
    for (int index = 0; index < all.size(); ++index)
      if (EntryMatchesFilter(all[index].Headword, filter))
        shown.append({RowText(all[index].Direction, all[index].Headword), index});
    return shown;
  };
  auto take = [this](int index) {
    const TFavourite& entry = FFavourites->Entries()[index];
    const THistoryEntry there{{}, entry.Direction, entry.Headword};
    GoToHistoryEntry(&there);
  };
  auto remove = [this](int index) {
    FFavourites->Remove(index);
    ShowFavouriteState();
  };
  auto clear = [this] {
    FFavourites->Clear();
    ShowFavouriteState();
  };
  dlgFavourites = new TdlgEntryList(this, QStringLiteral("dlgFavourites"), rows, take, remove, clear);
  connect(dlgFavourites->AddButton("btnExportCsv", tr("Export &CSV…")), &QPushButton::clicked, this,
          [this] { ExportFavourites(true); });
  connect(dlgFavourites->AddButton("btnExportTsv", tr("Export &TSV…")), &QPushButton::clicked, this,
          [this] { ExportFavourites(false); });
  ShowList(dlgFavourites, tr("Favourites"));
  return dlgFavourites;
}

void TfrmDicMain::ExportFavourites(bool csv) {
  const QString path = QFileDialog::getSaveFileName(
      dlgFavourites, tr("Export the favourites"), QString(),
      csv ? tr("CSV files (*.csv)") : tr("TSV files (*.tsv)"));
  if (path.isEmpty()) return;
  auto article = [this](const TFavourite& entry) { return PlainArticleOf(entry.Direction, entry.Headword); };
  const bool written = csv ? FFavourites->ExportCsv(path, article) : FFavourites->ExportTsv(path, article);
  if (!written)
    QMessageBox::warning(dlgFavourites, windowTitle(), tr("The favourites could not be written to %1.").arg(path));
}

// The plain text of the entry's article (its translation where the table has no article
// column); empty when the headword is no longer in its table. The shown entry stays shown.
QString TfrmDicMain::PlainArticleOf(const QString& direction, const QString& headword) {
  TALPTable& table = direction == QLatin1String("RO-EN") ? tblRE : tblER;
  QString article;
  RunReportingExceptions([&] {
    if (!table.Active() || table.FieldCount() < 2 || !LocateText(table, headword)) return;
    if (WithCommaLetters(FromAnsiText(table.Fields(0)->DisplayText())) != headword) return;
    article = ArticleText(table);
    if (article.isEmpty()) article = FromAnsiText(table.Fields(1)->DisplayText());
  });
  if (Shows(table)) {  // back to the entry the box leads to
    FGoingThroughHistory = true;
    edCuvantChange();
    FGoingThroughHistory = false;
  }
  return QString::fromStdString(RichToPlain(WithCommaLetters(article).toStdString()));
}
