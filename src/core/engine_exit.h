#pragma once
// Every engine routine that "never returns" leaves by throwing this; only a host's
// render body catches it.  Engine code must never swallow it (no catch (...)).
struct EngineExit {
  int code;
};
