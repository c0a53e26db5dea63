// Placeholders for scene-language components that are not built yet.  Each stops the run
// with the interim message; the change that builds a component deletes its entries here.
#include "core/messages.h"
#include "parser/image_statements.h"

// Image maps and bump maps read images, which this build cannot do yet.
void Parse_Image_Map(Pigment*) { Fatal_Error("%s is not supported in this build.", "image_map"); }
void Parse_Bump_Map(Tnormal*) { Fatal_Error("%s is not supported in this build.", "bump_map"); }
