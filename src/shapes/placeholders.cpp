// Placeholders for shape components that are not built yet; the change that builds a
// component deletes its entries here.
#include "shapes/truetype.h"

void Free_Font_Cache() {}
