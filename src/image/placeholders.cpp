// Placeholders for image-file components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/messages.h"
#include "image/image_file.h"

// The image readers (image maps and height fields).
void Read_BMP_Image(Image*, const char* name) { Fatal_Error("Error reading BMP image %s.\n", name); }
void Read_Targa_Image(Image*, const char* name) { Fatal_Error("Error reading TGA image %s.\n", name); }
void Read_PNG_Image(Image*, const char* name) { Fatal_Error("Error reading PNG image %s.\n", name); }
void Read_PPM_Image(Image*, const char* name) { Fatal_Error("Error reading PPM image %s.\n", name); }
