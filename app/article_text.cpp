#include "app/article_text.h"

QStringList ArticleLines(const QString& article) {
  QString body = article;
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = body.split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
  while (!lines.isEmpty() && lines.front().trimmed().isEmpty()) lines.removeFirst();
  return lines;
}
