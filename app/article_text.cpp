#include "app/article_text.h"

#include <QStringList>

QString ArticleHtml(const QString& headword, const QString& article) {
  QString html = QStringLiteral("<b>") + headword.toHtmlEscaped() + QStringLiteral("</b>");
  QString body = article;
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = body.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
  for (const QString& line : lines) html += QStringLiteral("<br>") + line.toHtmlEscaped();
  return html;
}
