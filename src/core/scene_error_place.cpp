#include "core/scene_error_place.h"

#include <cstring>

SceneErrorPlace Scene_Error_Place;

namespace {

// The message is being collected: the place was noted and its line end has not come yet.
bool collecting = false;

}  // namespace

void Forget_Scene_Error_Place() {
  Scene_Error_Place = SceneErrorPlace{};
  collecting = false;
}

void Note_Scene_Error_Place(const char* file, int line, int column) {
  SceneErrorPlace& p = Scene_Error_Place;
  p = SceneErrorPlace{};
  p.known = true;
  std::strncpy(p.file, file != nullptr ? file : "", sizeof p.file - 1);
  p.line = line;
  p.column = column;
  collecting = true;
}

void Collect_Scene_Error_Text(const char* text) {
  if (!collecting || text == nullptr) return;
  SceneErrorPlace& p = Scene_Error_Place;
  size_t length = std::strlen(p.message);
  for (const char* c = text; *c != '\0'; c++) {
    if (*c == '\n') {
      // Line ends before the text are the header's; the first one after it ends the message.
      if (length == 0) continue;
      collecting = false;
      return;
    }
    if (length == 0 && *c == ' ') continue;
    if (length + 1 < sizeof p.message) {
      p.message[length++] = *c;
      p.message[length] = '\0';
    }
  }
}
