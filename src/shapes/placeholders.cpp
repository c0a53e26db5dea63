// Placeholders for shape components that are not built yet; the change that builds a
// component deletes its entries here.
#include "shapes/blob.h"
#include "shapes/mesh.h"
#include "shapes/truetype.h"

void Init_Blob_Queue() {}
void Free_Blob_Queue() {}
void Init_Mesh_Queue() {}
void Free_Mesh_Queue() {}
void Free_Font_Cache() {}
