#include "core/depth_limits.h"

#include "core/messages.h"

void Nesting_Guard::refuse(int limit, const char* construct) {
  // The guard is not made, so its destructor will not give the level back.
  depth_--;
  Nesting_Too_Deep(construct, limit);
}

void Nesting_Too_Deep(const char* construct, int limit) {
  Fatal_Error("%s nested too deeply (more than %d levels).\n", construct, limit);
}
