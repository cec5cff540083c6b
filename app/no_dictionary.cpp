/*
 * One text serves two outlets: it goes to standard error first, then into a modal window, so a
 * start from a terminal leaves the message there too.
 */
#include "app/no_dictionary.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

QString NoDictionaryText(const QStringList& folders) {
  QStringList shown;
  for (const QString& folder : folders) shown.append(QDir::toNativeSeparators(folder));
  // join puts its separator between folders only, so the leading two spaces indent the first one.
  // Folders /a and /b become two lines, each indented by two spaces.
  return QCoreApplication::translate(
             "NoDictionary",
             "No dictionary was found. Vexa Dictionary looks for re.dat and er.dat (with "
             "their .dx files) in:\n%1\n\nTo add one, copy the dictionary files into one of "
             "these folders, or build them from a dictionary file with:\n"
             "vexa-table mkdict --en-ro FILE --out FOLDER")
      .arg(QStringLiteral("  ") + shown.join(QStringLiteral("\n  ")));
}

void ShowNoDictionaryMessage(const QStringList& folders, QWidget* parent) {
  const QString text = NoDictionaryText(folders);
  std::fprintf(stderr, "vexa-dictionary: %s\n", text.toLocal8Bit().constData());
  QMessageBox box(QMessageBox::Information,
                  QCoreApplication::translate("NoDictionary", "Vexa Dictionary"), text,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("msgNoDictionary"));
  // Blocks in an event loop of its own until the window closes, so the application object must
  // exist by now.
  box.exec();
}
