// What a start without dictionaries shows: a short message window that says where the
// dictionaries are looked for and how to add one, instead of ending without a word.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The message for folders (where re.dat and er.dat are looked for, in order).
QString NoDictionaryText(const QStringList& folders);

// Writes the message on the standard error stream and shows it in a message window
// (object name "msgNoDictionary") until the user closes it.
void ShowNoDictionaryMessage(const QStringList& folders, QWidget* parent = nullptr);
