// Start-up: the program's one form runs the whole job from its show handler.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Unit1.h"
#include "platform/Platform.h"
#include "util/MyFunc.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> params = CommandLineParams(argc, argv);
  if (const std::optional<int> status = AnswerUsageCall(params)) return *status;
  SetDecimalSeparator(UserDecimalSeparator());
  TForm1 form(ProgramPath(), std::move(params));
  return form.RunApplication();
}
