/*
 * Renders PaneHtml's output in a text browser that follows no link on its own. A plain click
 * arrives through anchorClicked, a middle or Ctrl+click through mouseReleaseEvent, and both end in
 * FollowLink, which emits the word of a cross-reference or passes a web address to the desktop
 * shell.
 */
#include "app/article_view.h"

#include <QMouseEvent>
#include <QTextDocument>

#include "dictionary/rich_markup.h"
#include "platform/desktop/shell_open.h"

namespace {

// The look of the stored form's classes; colours only, the text's size is the view's.
constexpr const char* kArticleStyle =
    ".pos, .gram { color: #2e7d32; font-style: italic; }"
    ".ex { color: #555555; font-style: italic; }"
    ".tr { color: #1a237e; }"
    ".trs { color: #6a1b9a; }"
    ".com { color: #757575; }"
    ".col { color: #2e7d32; }"
    ".m1 { margin-left: 1em; } .m2 { margin-left: 2em; } .m3 { margin-left: 3em; }"
    ".m4 { margin-left: 4em; } .m5 { margin-left: 5em; } .m6 { margin-left: 6em; }"
    ".m7 { margin-left: 7em; } .m8 { margin-left: 8em; } .m9 { margin-left: 9em; }";

}  // namespace

TArticleView::TArticleView(QWidget* parent) : QTextBrowser(parent) {
  // Left on, the browser would load a clicked address as its own document in place of the article;
  // anchorClicked is emitted either way.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setUndoRedoEnabled(false);
  document()->setDefaultStyleSheet(QString::fromLatin1(kArticleStyle));
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { FollowLink(link, false); });
}

void TArticleView::ShowArticle(const QString& headword, const QString& article) {
  if (headword.isEmpty() && article.isEmpty()) return clear();
  // Only PaneHtml's output is ever given as HTML.
  setHtml(QString::fromStdString(PaneHtml(headword.toStdString(), article.toStdString())));
}

QVariant TArticleView::loadResource(int, const QUrl&) { return {}; }

void TArticleView::mouseReleaseEvent(QMouseEvent* event) {
  const bool toPopup =
      event->button() == Qt::MiddleButton ||
      (event->button() == Qt::LeftButton && event->modifiers() & Qt::ControlModifier);
  const QString anchor = anchorAt(event->position().toPoint());
  // Returning before the base handler keeps the same click from also being followed as a plain
  // one.
  if (toPopup && !anchor.isEmpty()) {
    FollowLink(QUrl(anchor), true);
    event->accept();
    return;
  }
  QTextBrowser::mouseReleaseEvent(event);
}

void TArticleView::FollowLink(const QUrl& link, bool toPopup) {
  std::string word;
  if (WordOfAddress(link.toEncoded().toStdString(), &word)) {
    const QString text = QString::fromStdString(word);
    if (toPopup) emit wordForPopup(text);
    else emit wordClicked(text);
    return;
  }
  // A web address from a middle or Ctrl+click is dropped, and so is a link of another scheme, such
  // as file: or mailto:.
  const QString scheme = link.scheme().toLower();
  if (!toPopup && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
    CurrentShell().Open(link.toString());
}
