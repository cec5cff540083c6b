// Starts like a program guarded by TJustOne named $VEXA_TEST_MUTEX: a second
// start hands its arguments over and ends with exit code 1; a first start
// ends at once with exit code 0. With $VEXA_TEST_RETURN set the hand-over
// returns and the program ends itself with exit code 1.
#include <QApplication>
#include <QWidget>

#include "components/just_one.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  TJustOne guard(&window);
  guard.SetMutexName(qEnvironmentVariable("VEXA_TEST_MUTEX"));
  if (qEnvironmentVariableIsSet("VEXA_TEST_RETURN"))
    return guard.HandOverToRunningInstance() ? 1 : 0;
  guard.CheckInstance();
  return 0;
}
