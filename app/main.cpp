// Start-up: the program's one form runs the whole job from its show handler.
#include "Unit1.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

int main(int argc, char** argv) {
  SetDecimalSeparator(UserDecimalSeparator());
  TForm1 form(ProgramPath(), CommandLineParams(argc, argv));
  return form.RunApplication();
}
