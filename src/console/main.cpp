// kelna: the console program.  Renders a scene with the options on its command line.
#include "console/console_host.h"

int main(int argc, char** argv) {
  Install_Stop_Handler();
  return Exit_Status_For(Run_Render(Console_Callbacks(), argc, argv));
}
