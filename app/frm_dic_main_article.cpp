// The article pane below the grid: it follows every move of the shown table's current
// record (typing, keys, wheel, scroll bar, mouse), and its share of the split is kept
// from one run to the next.
#include <QSplitter>
#include <QTextBrowser>
#include <algorithm>

#include "app/article_text.h"
#include "app/frm_dic_main.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/exception_report.h"

namespace {

constexpr int kMaxArticlePercent = 90;

}  // namespace

void TfrmDicMain::dsDictionarDataChange() {
  TDataSet* shown = dsDictionar.DataSet();
  QString html;
  RunReportingExceptions([&] {
    if (!shown || !shown->Active() || shown->FieldCount() < 2 || shown->IsEmpty()) return;
    html = ArticleHtml(FromAnsiText(shown->Fields(0)->DisplayText()),
                       FromAnsiText(shown->Fields(1)->DisplayText()));
  });
  if (html == FArticleShown) return;
  FArticleShown = html;
  memArticol->setHtml(html);
}

int TfrmDicMain::ArticlePercent() const {
  if (!FArticlePercentApplied) return FArticlePercent;
  const QList<int> sizes = splDictionar->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  return total > 0 ? (sizes.value(1) * 100 + total / 2) / total : FArticlePercent;
}

// The stored share, once the splitter has a size to share.
void TfrmDicMain::ApplyArticlePercent() {
  const int total = splDictionar->height() - splDictionar->handleWidth();
  if (FArticlePercentApplied || total <= 0) return;
  FArticlePercentApplied = true;
  const int percent = std::clamp(FArticlePercent, 0, kMaxArticlePercent);
  const int pane = total * percent / 100;
  splDictionar->setSizes({total - pane, pane});
}
