// Built into every test, benchmark and fuzz program: they reach the lower layers directly,
// without a render that would connect the layers' upward calls first, so the calls are
// connected before main.
#include "render/engine_hooks.h"

namespace {

[[maybe_unused]] const bool hooks_installed = (Install_Engine_Hooks(), true);

}  // namespace
