// What the article pane shows for one entry: the headword in bold, then the article,
// each of its lines (a sense, a note, a numbered item) a line of its own. Text only:
// the entry's characters are escaped, never read as markup.
#pragma once

#include <QString>

QString ArticleHtml(const QString& headword, const QString& article);
