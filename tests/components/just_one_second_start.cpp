// Starts like a program guarded by TJustOne named $VEXA_TEST_MUTEX: a second
// start hands its arguments over and ends with exit code 1; a first start
// ends at once with exit code 0.
#include <QApplication>
#include <QWidget>

#include "components/just_one.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  TJustOne guard(&window);
  guard.SetMutexName(qEnvironmentVariable("VEXA_TEST_MUTEX"));
  guard.CheckInstance();
  return 0;
}
