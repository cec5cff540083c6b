/*
 * Decodes a record's stored article into text, and cuts article text into lines.
 */
#include "app/article_text.h"

#include "dataset/alp_article.h"
#include "platform/ui/ansi_text.h"

QStringList ArticleLines(const QString& article) {
  QString body = article;
  // Done before the split so that no line keeps the CR of a CR LF: "\r\na\r\n\r\nb" gives "a", "",
  // "b".
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = body.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
  return lines;
}

QString ArticleText(TALPTable& table) {
  TArticle article;
  if (ReadArticle(table, &article) != TArticleRead::Read) return {};
  return article.InCodePage ? FromAnsiText(article.Text) : QString::fromUtf8(article.Text);
}
