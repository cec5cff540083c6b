// Program start: --version and --help handled without a window, else the application
// object and its title, the main window (shown, or hidden in the notification area for
// --tray and --popup), the event loop.
#include <QApplication>
#include <QEventLoop>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/dlg_dictionaries.h"
#include "app/frm_dic_main.h"
#include "app/interface_language.h"
#include "app/main_loop.h"
#include "app/no_dictionary.h"
#include "dictionary/search_index_job.h"

#ifndef VEXA_APP_ID
#define VEXA_APP_ID "io.github.vexa_dictionary.VexaDictionary"
#endif

namespace {

// The help text, in the interface language (the translation is installed by then).
void PrintHelp() {
  const QString help = QCoreApplication::translate(
      "main",
      "usage: vexa-dictionary [--tray] [--popup WORD] [FILE...] | --version | --help\n"
      "\n"
      "Romanian <-> English dictionary window. The dictionaries re.dat/re.dx and\n"
      "er.dat/er.dx are taken from your own library (vexa-table library) when it has\n"
      "them, else looked for beside the program, else in its installed data\n"
      "folder (../share/vexa-dictionary from the program's folder); with neither\n"
      "the program says where it looked and ends with exit code 0. A second start\n"
      "hands over to the running window and ends with exit code 1.\n"
      "\n"
      "  FILE...       add these dictionary sources to your library (a running window\n"
      "                adds them)\n"
      "  --tray        start hidden in the notification area, serving the word popup\n"
      "  --popup WORD  show WORD's entry in the popup beside the mouse pointer; a running\n"
      "                window shows it, else the program starts hidden in the\n"
      "                notification area and shows it\n"
      "  --version     print the program's name and version and end\n"
      "  --help        print this text and end\n");
  std::fputs(help.toLocal8Bit().constData(), stdout);
}

void SetUpApplicationNames() {
  QCoreApplication::setOrganizationName(QStringLiteral("Zarvo"));
  QCoreApplication::setApplicationName(QStringLiteral("Vexa Dictionary"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VEXA_VERSION));
}

// Answers the exit code when the command line asks only for information, else -1.
int AnswerInformation(int argc, char** argv) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("vexa-dictionary " VEXA_VERSION "\n");
    return 0;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    QCoreApplication application(argc, argv);  // no display needed for the text
    SetUpApplicationNames();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
    InstallInterfaceLanguage(application, StoredInterfaceLanguage());
    PrintHelp();
    return 0;
  }
  return -1;
}

// The command line with every argument that names an existing file made absolute (but
// the word of --popup), so that a running window, in a folder of its own, finds the
// files a second start hands over.
std::vector<std::string> AbsoluteFileArguments(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  for (int at = 1; at < argc; ++at) {
    if (std::strcmp(argv[at], "--popup") == 0) {
      ++at;
      continue;
    }
    std::unique_ptr<char, decltype(&std::free)> path(::realpath(argv[at], nullptr), &std::free);
    if (path) arguments[at] = path.get();
  }
  return arguments;
}

// Adds sources to the user's library through the Dictionaries window, shown on its
// own, and waits until the tables are rebuilt; false when nothing was added (refused,
// cancelled, or a kind that was not given).
bool AddToLibrary(const QStringList& sources) {
  TdlgDictionaries dialog;
  bool done = false;
  QEventLoop waiting;
  // Emitted once the add has ended, after the kind is asked of a source that does not say it.
  QObject::connect(&dialog, &TdlgDictionaries::ChangeFinished, &waiting, [&](bool finished) {
    done = finished;
    waiting.quit();
  });
  dialog.show();
  dialog.AddSources(sources);
  if (dialog.Busy()) waiting.exec();
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (int code = AnswerInformation(argc, argv); code >= 0) return code;
  PrepareSearchIndexJobs();  // the library's rebuilds write search indexes on threads
  std::vector<std::string> held = AbsoluteFileArguments(argc, argv);
  std::vector<char*> absolute;
  for (std::string& argument : held) absolute.push_back(argument.data());
  absolute.push_back(nullptr);
  QApplication application(argc, absolute.data());
  SetUpApplicationNames();
  QApplication::setApplicationDisplayName(QStringLiteral("Vexa Dictionary"));
  InstallInterfaceLanguage(application, StoredInterfaceLanguage());
  QGuiApplication::setDesktopFileName(QStringLiteral(VEXA_APP_ID));
  const QStringList arguments = QCoreApplication::arguments();
  const QStringList sources = TfrmDicMain::SourceArguments(arguments);
  auto window = std::make_unique<TfrmDicMain>();
  // No dictionary yet, but files given: they become the library's first dictionaries.
  const bool addFirst = window->EndCode() && window->NoDictionary() && !sources.isEmpty();
  if (addFirst) {
    const QStringList folders = window->TableFolders();
    window.reset();
    if (!AddToLibrary(sources)) {
      ShowNoDictionaryMessage(folders);
      return 1;
    }
    window = std::make_unique<TfrmDicMain>();
  }
  if (window->EndCode()) {  // ended during creation: the window is not shown
    if (window->NoDictionary()) ShowNoDictionaryMessage(window->TableFolders());
    return *window->EndCode();
  }
  const QString popupWord = TfrmDicMain::PopupWordArgument(arguments);
  if (arguments.contains(QStringLiteral("--tray")) || !popupWord.isNull()) window->StartInTray();
  else window->show();
  if (!popupWord.isNull()) window->PopUpEntryFor(popupWord);
  if (!sources.isEmpty() && !addFirst) window->ShowDictionaries()->AddSources(sources);
  return RunUntilClosed(*window);
}
