// Search in the articles: Ctrl+Shift+F (and the menu's item) switches the search box
// to full-text search of the shown direction's articles. The list of hits (headword and
// a short piece of the article around the words) covers the grid; taking a hit shows
// its entry in the pane with the words marked. Escape, or the same key, goes back to the
// headword lookup. The search runs only in this mode, a moment after typing stops; it
// reads the search index beside the table, or every article of a table without one.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QRadioButton>
#include <QTextDocument>

#include "app/article_view.h"
#include "app/frm_dic_main.h"
#include "base/codepage/codepage.h"
#include "dictionary/table_search.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/exception_report.h"

namespace {

constexpr int kSearchPauseMs = 250;  // after the last keystroke
constexpr size_t kMostHits = 100;

// Keeps the hit list over the whole of the grid as the grid is resized.
class TCoverFilter : public QObject {
 public:
  TCoverFilter(QWidget* cover, QObject* parent) : QObject(parent), FCover(cover) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) FCover->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QWidget* FCover;
};

// A letter without its diacritics, in lower case: one character for one, so that places
// in the folded text are places in the text.
QChar FoldedChar(QChar c) {
  const QString decomposed = c.decomposition();
  const QChar base = decomposed.isEmpty() ? c : decomposed.at(0);
  return base.toLower();
}

QString Folded(const QString& text) {
  QString out = text;
  for (QChar& c : out) c = FoldedChar(c);
  return out;
}

}  // namespace

// The table and the search of one direction, made at the first search there.
struct TfrmDicMain::TArticleSearch {
  TALPTable Table;
  TTableSearch Search;
  QString Note;  // why every article is read (no search index), else empty
};

QAction* TfrmDicMain::CreateSearchMode() {
  miSearchArticles = new QAction(tr("&Search in the articles"), this);
  miSearchArticles->setObjectName(QStringLiteral("miSearchArticles"));
  miSearchArticles->setCheckable(true);
  miSearchArticles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  miSearchArticles->setShortcutContext(Qt::WindowShortcut);
  addAction(miSearchArticles);  // the key works while the menu is closed
  connect(miSearchArticles, &QAction::triggered, this, &TfrmDicMain::SetSearchMode);

  lstSearchHits = new QListWidget(grdDictionar);
  lstSearchHits->setObjectName(QStringLiteral("lstSearchHits"));
  lstSearchHits->setAccessibleName(tr("Articles found"));
  lstSearchHits->setFocusPolicy(Qt::ClickFocus);
  lstSearchHits->setWordWrap(false);
  lstSearchHits->hide();
  grdDictionar->installEventFilter(new TCoverFilter(lstSearchHits, lstSearchHits));
  connect(lstSearchHits, &QListWidget::currentRowChanged, this, &TfrmDicMain::ShowSearchHit);

  FSearchTimer.setSingleShot(true);
  FSearchTimer.setInterval(kSearchPauseMs);
  connect(&FSearchTimer, &QTimer::timeout, this, &TfrmDicMain::RunArticleSearch);
  for (QRadioButton* direction : {rbRE, rbER}) {
    connect(direction, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked && FSearchMode) FSearchTimer.start();
    });
  }
  return miSearchArticles;
}

void TfrmDicMain::SetSearchMode(bool on) {
  if (on == FSearchMode) return;
  FSearchMode = on;
  miSearchArticles->setChecked(on);
  FSearchTimer.stop();
  lstSearchHits->clear();
  lstSearchHits->setGeometry(grdDictionar->rect());
  lstSearchHits->setVisible(on);
  if (on) {
    lstSearchHits->raise();
    FSearchTimer.start();
  } else {
    memArticol->setExtraSelections({});
    edCuvantChange();  // back to the headword the box leads to
  }
  edCuvant->setFocus();
}

TfrmDicMain::TArticleSearch* TfrmDicMain::ShownSearch() {
  TALPTable& shown = Shows(tblRE) ? tblRE : tblER;
  std::shared_ptr<TArticleSearch>& search = Shows(tblRE) ? FSearchRE : FSearchER;
  if (search || !shown.Active()) return search.get();
  auto made = std::make_shared<TArticleSearch>();
  std::string note, error;
  bool ok = false;
  RunReportingExceptions([&] {
    // The file the shown table was opened from: the search reads the same build.
    made->Table.SetTableName(shown.Handle() ? shown.Handle()->Path : shown.FullPath());
    made->Table.SetReadOnly(true);
    made->Table.Open();
    ok = made->Search.Open(made->Table, SystemAnsiCodePage(), &note, &error);
  });
  if (!ok) return nullptr;
  if (made->Search.Scanned())
    made->Note = tr("%1: every article is read, which is slow").arg(QString::fromStdString(note));
  search = std::move(made);
  return search.get();
}

void TfrmDicMain::RunArticleSearch() {
  if (!FSearchMode) return;
  lstSearchHits->clear();
  const std::vector<std::string> words = SearchWords(edCuvant->text().toStdString());
  FSearchWords.clear();
  for (const std::string& w : words) FSearchWords.append(QString::fromStdString(w));
  TArticleSearch* search = words.empty() ? nullptr : ShownSearch();
  if (!search) return;
  lstSearchHits->setToolTip(search->Note);
  std::vector<TTableSearchResult> results;
  std::string error;
  RunReportingExceptions([&] { search->Search.Find(words, kMostHits, "", "", &results, &error); });
  for (const TTableSearchResult& r : results) {
    auto* item = new QListWidgetItem(WithCommaLetters(QString::fromStdString(r.Headword)) +
                                     QStringLiteral(" — ") + QString::fromStdString(r.Snippet));
    item->setData(Qt::UserRole, r.RecNo);
    lstSearchHits->addItem(item);
  }
  if (lstSearchHits->count() > 0) lstSearchHits->setCurrentRow(0);
  else memArticol->setExtraSelections({});
}

void TfrmDicMain::ShowSearchHit(int row) {
  QListWidgetItem* item = row >= 0 ? lstSearchHits->item(row) : nullptr;
  if (!item) return;
  TALPTable& shown = Shows(tblRE) ? tblRE : tblER;
  RunReportingExceptions([&] { shown.SetRecNo(item->data(Qt::UserRole).toInt()); });
  ShowArticle();
  MarkSearchWords();
}

// Marks in the pane every place of a searched word, as a whole word, case and
// diacritics aside.
void TfrmDicMain::MarkSearchWords() {
  const QString text = Folded(memArticol->toPlainText());
  QList<QTextEdit::ExtraSelection> marks;
  QTextCharFormat format;
  format.setBackground(palette().highlight());
  format.setForeground(palette().highlightedText());
  for (const QString& word : FSearchWords) {
    const QString folded = Folded(word);
    for (qsizetype at = text.indexOf(folded); at >= 0 && !folded.isEmpty();
         at = text.indexOf(folded, at + 1)) {
      const qsizetype end = at + folded.size();
      if ((at > 0 && text.at(at - 1).isLetterOrNumber()) ||
          (end < text.size() && text.at(end).isLetterOrNumber()))
        continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(memArticol->document());
      mark.cursor.setPosition(int(at));
      mark.cursor.setPosition(int(end), QTextCursor::KeepAnchor);
      mark.format = format;
      marks.append(mark);
    }
  }
  memArticol->setExtraSelections(marks);
}

// In search mode Escape goes back to the lookup (the browse keys move the hits: FormKeyDown).
bool TfrmDicMain::SearchModeKey(int key) {
  if (!FSearchMode || key != Qt::Key_Escape) return false;
  SetSearchMode(false);
  return true;
}
