#include "core/frontend.h"

#include "core/engine_exit.h"

FrontEndCallbacks Front_End = {};

void Win_Exit(int code) {
  if (Front_End.Win_Exit) Front_End.Win_Exit(code);
  // A host without an exit callback still gets the code at its render body.
  throw EngineExit{code};
}
