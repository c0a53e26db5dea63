// Placeholders for function components that are not built yet; the change that builds a
// component deletes its entries here.
#include "functions/function.h"
#include "functions/isosurface_library.h"

void Destroy_All_Isosurface_Libraries() {}
