// Placeholders for render-core components that are not built yet.  Each does the least
// that lets a frame run; the change that builds a component deletes its entries here.
#include "core/light_buffer.h"
#include "core/options.h"
#include "core/trace.h"
#include "core/vista_buffer.h"

// Vista buffer: not built yet, so it behaves as switched off: Init_Vista_Buffer turns the
// Vista_Buffer option off for the rest of the render, as it does for a camera it cannot
// serve, and camera rays go through Trace_Ray.  Nothing below is reached with the option
// off; Trace_Vista_Ray traces the plain way should it be called.
void Init_Node_Queue() {}
void Destroy_Node_Queue() {}
void Init_Vista_Buffer() { Options.OptionFlags &= ~OPT_VISTA_BUFFER; }
void Destroy_Vista_Buffer() {}
void Draw_Vista_Buffer() {}
void Prune_Vista_Tree(int) {}
double Trace_Vista_Ray(Ray* ray, Colour& colour, double weight, int, Intersection* hit) {
  return Trace_Ray_Once(ray, colour, weight, hit);
}

// Light buffers: not built yet.
void Build_Light_Buffers() {}
void Free_Light_Buffers() {}
