// The article pane below the grid: it shows the shown table's current entry, its whole
// article where the table has an article column, and follows every move of the current
// record (typing, keys, wheel, scroll bar, mouse), a held thumb or key once the list
// settles; its share of the split is kept from one run to the next.
#include <QKeyEvent>
#include <QScrollBar>
#include <QSplitter>
#include <algorithm>
#include <utility>

#include "app/article_text.h"
#include "app/article_view.h"
#include "app/frm_dic_main.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/exception_report.h"

namespace {

constexpr int kMaxArticlePercent = 90;
// How long the list stands still, with the thumb or a key still held, before the pane
// shows where it stands: longer than a key's repeat interval.
constexpr int kArticleSettleMs = 150;

}  // namespace

void TfrmDicMain::ConnectArticlePane() {
  FArticleSettleTimer.setSingleShot(true);
  FArticleSettleTimer.setInterval(kArticleSettleMs);
  connect(&FArticleSettleTimer, &QTimer::timeout, this, &TfrmDicMain::ShowSettledArticle);
  // After the grid's own handler, which moves the list to where the thumb was let go.
  connect(grdDictionar->verticalScrollBar(), &QScrollBar::sliderReleased, this,
          &TfrmDicMain::ShowSettledArticle);
}

// The list moves while the thumb is held or a key repeats: the entries passed are not shown.
bool TfrmDicMain::ListMovesFast() const {
  return FKeyRepeating || grdDictionar->verticalScrollBar()->isSliderDown();
}

void TfrmDicMain::dsDictionarDataChange() {
  if (!ListMovesFast()) {
    ShowArticle();
    return;
  }
  FArticleWaits = true;
  FArticleSettleTimer.start();  // restarted by every move
}

// At the thumb's or the key's release, or when the list has stood still: the entry now.
void TfrmDicMain::ShowSettledArticle() {
  FArticleSettleTimer.stop();
  if (!std::exchange(FArticleWaits, false)) return;
  ShowArticle();
}

// Every key press says whether it repeats; the last release of a held key ends the repeat.
void TfrmDicMain::NoteKeyRepeat(const QKeyEvent& key) {
  if (key.type() == QEvent::KeyPress) {
    FKeyRepeating = key.isAutoRepeat();
  } else if (key.type() == QEvent::KeyRelease && !key.isAutoRepeat() && FKeyRepeating) {
    FKeyRepeating = false;
    ShowSettledArticle();
  }
}

void TfrmDicMain::ShowArticle() {
  TDataSet* shown = dsDictionar.DataSet();
  QString headword, article;
  RunReportingExceptions([&] {
    if (!shown || !shown->Active() || shown->FieldCount() < 2 || shown->IsEmpty()) return;
    headword = FromAnsiText(shown->Fields(0)->DisplayText());
    // The article column where the table has one; else (or when its memo file is
    // missing or damaged) the translation cell.
    if (auto* table = dynamic_cast<TALPTable*>(shown)) article = ArticleText(*table);
    if (article.isEmpty()) article = FromAnsiText(shown->Fields(1)->DisplayText());
  });
  headword = WithCommaLetters(headword);
  article = WithCommaLetters(article);
  const QString shownNow = headword + QLatin1Char('\n') + article;
  if (shownNow == FArticleShown) return;  // the same entry again: nothing to redo
  FArticleShown = shownNow;
  ShowFavouriteState();
  memArticol->ShowArticle(headword, ArticleLines(article).join(QLatin1Char('\n')));
}

int TfrmDicMain::ArticlePercent() const {
  if (!FArticlePercentApplied) return FArticlePercent;
  const QList<int> sizes = splDictionar->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? (sizes.value(1) * 100 + total / 2) / total : FArticlePercent;
}

int TfrmDicMain::ArticleHundredths() const {
  if (!FArticlePercentApplied) return FArticlePercent * 100;
  const QList<int> sizes = splDictionar->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? static_cast<int>((int64_t{sizes.value(1)} * 10000 + total / 2) / total)
                   : FArticlePercent * 100;
}

// The pane keeps its share of the split whenever the window changes size (also when the
// stored placement resizes it right after the first showing), so the share read at close
// is the one the user left.
void TfrmDicMain::ApplyArticlePercent() {
  const int total = splDictionar->height() - splDictionar->handleWidth();
  if (total <= 0) return;
  if (!FArticlePercentApplied) {
    // The finer stored share wins where it agrees with the whole percent beside it (an
    // older program may have changed ArticlePercent alone).
    const bool fine = FArticleHundredths >= 0 &&
                      (FArticleHundredths + 50) / 100 == FArticlePercent;
    FArticleShare = std::clamp(fine ? FArticleHundredths / 100.0 : double(FArticlePercent), 0.0,
                               double(kMaxArticlePercent));
  }
  FArticlePercentApplied = true;
  const int pane = static_cast<int>(total * FArticleShare / 100 + 0.5);
  splDictionar->setSizes({total - pane, pane});
}

// The user dragged the split: its new share is kept through later resizes.
void TfrmDicMain::splDictionarMoved() {
  const QList<int> sizes = splDictionar->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total > 0) FArticleShare = sizes.value(1) * 100.0 / total;
}
