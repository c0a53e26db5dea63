#include "windows/front_end_hooks.h"

FrontEndHooks Hooks;

bool Editor_Active() { return Hooks.editor.active != nullptr && Hooks.editor.active(); }

bool Editor_Message_Tab_Active() {
  return !Editor_Active() || Hooks.editor.message_tab_active == nullptr || Hooks.editor.message_tab_active();
}

bool Offer_To_Extensions(int code, const std::string& file) {
  return Hooks.offer_file_to_extensions != nullptr && Hooks.offer_file_to_extensions(code, file);
}

void Extensions_Event(int event, int argument) {
  if (Hooks.extensions_event != nullptr) Hooks.extensions_event(event, argument);
}
