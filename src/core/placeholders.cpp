// Placeholders for render-core components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/options.h"
#include "image/image_file.h"
#include "core/light_buffer.h"
#include "core/messages.h"
#include "core/render.h"
#include "core/trace.h"
#include "core/vista_buffer.h"

// Render loop: no rays are traced yet; every line of the window is the background, so
// that output files and the frame loop can be exercised.
int Stop_Flag = 0;
void Init_Render_Buffers() {}
void Free_Render_Buffers() {}
void Trace_Lines() {
  ImageFileHandle* handle = Options.OutputFileHandle;
  const int width = Frame.screen_width;
  Colour* line = MEM_NEW_ARRAY(Colour, static_cast<size_t>(width), "line buffer");
  for (int x = 0; x < width; x++) line[x] = Frame.background;
  for (int y = Options.First_Line; y < Options.Last_Line; y++) {
    for (int x = Options.First_Column; x < Options.Last_Column; x++) Win_Test_Abort(0);
    if ((Options.OptionFlags & OPT_OUTPUT_TO_FILE) && handle != nullptr) handle->Write_Line(handle, line, y);
  }
  MEM_FREE(line);
}
void Trace_Lines_Adaptive() { Trace_Lines(); }
// A forced stop (a shell-out's user-abort action) still ends the render as a user abort.
void Check_User_Abort(int forced) {
  if (forced) Stop_Flag = 1;
  if (!Stop_Flag) return;
  Render_Info("\nAborting render...\n");
  Fatal_Error("User abort.\n");
}

// Trace entry and previews.
void Read_Aborted_Output() {}
void Mosaic_Preview(int, int) {}
void Radiosity_Pretrace(int, int) {}
bool Focal_Blur_Is_Used() { return false; }

// Buffers: switched off.
void Init_Node_Queue() {}
void Destroy_Node_Queue() {}
void Init_Vista_Buffer() {}
void Destroy_Vista_Buffer() {}
void Draw_Vista_Buffer() {}
void Build_Light_Buffers() {}
void Free_Light_Buffers() {}
