// The article pane below the grid: it shows the shown table's current entry, its whole
// article where the table has an article column, and follows every move of the current
// record (typing, keys, wheel, scroll bar, mouse); its share of the split is kept from
// one run to the next.
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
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
  QString headword, article;
  RunReportingExceptions([&] {
    if (!shown || !shown->Active() || shown->FieldCount() < 2 || shown->IsEmpty()) return;
    headword = FromAnsiText(shown->Fields(0)->DisplayText());
    // The article column where the table has one; else (or when its memo file is
    // missing or damaged) the translation cell.
    if (auto* table = dynamic_cast<TALPTable*>(shown)) article = ArticleText(*table);
    if (article.isEmpty()) article = FromAnsiText(shown->Fields(1)->DisplayText());
  });
  const QString shownNow = headword + QLatin1Char('\n') + article;
  if (shownNow == FArticleShown) return;  // the same entry again: nothing to redo
  FArticleShown = shownNow;
  // Built through the document: no markup to parse on a keystroke.
  QTextDocument* document = memArticol->document();
  document->clear();
  if (headword.isEmpty() && article.isEmpty()) return;
  QTextCursor cursor(document);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.insertText(headword, bold);
  const QTextCharFormat plain;
  for (const QString& line : ArticleLines(article)) {
    cursor.insertBlock();
    cursor.insertText(line, plain);
  }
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
