// Placeholders for scene-language components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.
#include "core/frame.h"
#include "core/messages.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"

void Init_Tokenizer() {}
int UnofficialLevel = -1;
void Close_Scene_Input(int) {}
void Where_Error() {}
void Out_Of_Memory_Error(const char* description, long size) {
  Fatal_Error("Out of memory.  Cannot allocate %ld bytes for %s.\n", size, description);
}

// No scene is read yet: the frame keeps its per-frame defaults.
void Parse_Scene_Frame() {
  Frame.light_count = 0;
  Frame.light_sources = nullptr;
  Frame.glows = nullptr;
  Frame.glow_count = 0;
  Frame.atmosphere_ior = 1.0;
  Frame.atmosphere_dispersion = 1.0;
  Make_ColourA(Frame.background, 0, 0, 0, 0, 0);
  Make_ColourA(Frame.ambient_light, 1, 1, 1, 0, 0);
  Make_ColourA(Frame.irid_wavelengths, 0.25f, 0.18f, 0.14f, 0, 0);
  Frame.atmosphere_media = nullptr;
  Frame.fogs = nullptr;
  Frame.rainbows = nullptr;
  Frame.sky_sphere = nullptr;
}
void Destroy_Frame_Contents(int) { Frame.objects = nullptr; }

void Init_Random_Streams() {}
void Free_Random_Streams() {}
