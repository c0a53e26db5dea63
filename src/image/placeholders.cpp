// Placeholders for image-file components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/messages.h"
#include "image/image_file.h"
#include "image/post_process.h"

void Init_Post_Process() {}
void Open_Post_Process_Data_Output() {}
void Close_Post_Process_Data() {}
void Do_Post_Processing(const char*) {}
void Free_Post_Process() {}
void Remove_Post_Process_Data() {}

// Post-processing data: nothing is kept until post-processing is built (no effect can be
// listed yet, so the render loop never calls these).
void Fill_Post_Process_Pixel(PostProcessPixel*, Intersection*, const Colour&, double) {}
void Write_Post_Process_Row(PostProcessPixel*, int) {}
