// Placeholders for render-core components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.
#include "core/bbox.h"
#include "core/light_buffer.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/render.h"
#include "core/trace.h"
#include "core/vista_buffer.h"

// Render loop: no lines are traced yet.
int Stop_Flag = 0;
void Init_Render_Buffers() {}
void Free_Render_Buffers() {}
void Trace_Lines() {}
void Trace_Lines_Adaptive() {}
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

// Bounding hierarchies and buffers: switched off.
void Init_BBox_Queue() {}
void Free_BBox_Queue() {}
void Build_Bounding_Slabs() {}
void Destroy_Bounding_Slabs() {}
void Init_Node_Queue() {}
void Destroy_Node_Queue() {}
void Init_Vista_Buffer() {}
void Destroy_Vista_Buffer() {}
void Draw_Vista_Buffer() {}
void Build_Light_Buffers() {}
void Free_Light_Buffers() {}

// Object framework.
void Free_Istacks() {}
