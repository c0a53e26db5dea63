#pragma once
// Where a render's parse error lies: the scene file, line and column, and the error's text.
// The parser notes the place as it reports the error; a front end with an editor opens the
// file there once the render has ended.  It stays until the next render starts.
#include "core/messages.h"

constexpr int SCENE_ERROR_FILE_SIZE = 260;

struct SceneErrorPlace {
  bool known;
  char file[SCENE_ERROR_FILE_SIZE];  // as the scene named it, cut to fit
  int line;                          // from 1
  int column;                        // from 1: that of the last character read; 0 unknown
  char message[MESSAGE_BUFFER_SIZE]; // the error's own text, without its line end
};
extern SceneErrorPlace Scene_Error_Place;

void Forget_Scene_Error_Place();
// Called once the error's header ("file:line: error: ") is written: the fatal text that
// follows, up to its line end, becomes the message.
void Note_Scene_Error_Place(const char* file, int line, int column);
// Every text of the fatal stream passes here.
void Collect_Scene_Error_Text(const char* text);
