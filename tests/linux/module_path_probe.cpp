// Prints the program folder port's ModulePath of this program, so a test can run it from paths of
// chosen lengths.
#include <cstdio>

#include "platform/program_folder.h"

int main() {
  std::printf("[%s]\n", qvx::SystemProgramFolder().ModulePath().c_str());
  return 0;
}
