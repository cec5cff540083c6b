// The read-only rich-text view of an article (the main window's pane and the
// popup): the stored form as PaneHtml gives it, cross-references as links.
// It loads nothing itself: no image, style sheet or font from the network or
// the disk. A click on a cross-reference asks for its word (wordClicked); a
// middle click or Ctrl+click asks for it in the popup (wordForPopup); an http
// or https link opens in the desktop's browser only when clicked. Ctrl+C copies
// the selection as plain text and as HTML.
#pragma once

#include <QTextBrowser>

class TArticleView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TArticleView(QWidget* parent = nullptr);
  // Shows the headword in bold (none when empty), then the article (stored form or
  // plain text).
  void ShowArticle(const QString& headword, const QString& article);
  // Nothing is ever loaded: images, style sheets and the like stay away.
  QVariant loadResource(int type, const QUrl& name) override;

 signals:
  void wordClicked(const QString& word);
  void wordForPopup(const QString& word);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FollowLink(const QUrl& link, bool toPopup);
};
