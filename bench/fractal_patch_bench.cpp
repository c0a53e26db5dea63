// Nanoseconds per ray of the julia fractal (quaternion and hypercomplex, c = (-0.2, 0.6,
// 0.2, 0)) and of the bicubic patch by each of its four methods, for the same fan of rays
// from all around as the other shapes (about half of them hit).
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/ray.h"
#include "shapes/bicubic_patch.h"
#include "shapes/julia.h"

namespace {

SceneObject* julia(int algebra) {
  JuliaFractal* f = Create_Julia_Fractal();
  const double c[4] = {-0.2, 0.6, 0.2, 0};
  for (int i = 0; i < 4; i++) f->Julia_Constant[i] = c[i];
  f->Algebra = algebra;
  Compute_Julia_Fractal(f);
  if (algebra == HYPERCOMPLEX_TYPE) {
    Vector s;
    Make_Vector(s, 0.4, 0.4, 0.4);
    Transform t;
    Scaling_Transform(&t, s);
    Scale_Object(f, s, &t);
  }
  return f;
}

// A saddle over [-1, 1]^2 with a bump in the middle.
SceneObject* patch(int type) {
  BicubicPatch* p = Create_Bicubic_Patch();
  p->Patch_Type = type;
  p->U_Steps = p->V_Steps = 3;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const double x = -1 + 2.0 * j / 3, y = -1 + 2.0 * i / 3;
      const double bump = (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5 : 0;
      Make_Vector(p->Control_Points[4 * i + j], x, 0.5 * x * y + bump, y);
    }
  if (type == 3) {
    p->Weights = MEM_NEW_ARRAY(double, 16, "bicubic patch");
    for (int k = 0; k < 16; k++) p->Weights[k] = 1 + 0.1 * (k % 3);
  }
  Compute_Bicubic_Patch(p);
  Compute_Bicubic_Patch_BBox(p);
  return p;
}

void BM_Julia_Quaternion(benchmark::State& s) {
  bench::Run_Shape(s, [] { return julia(QUATERNION_TYPE); }, 1.2);
  Free_Iteration_Stack();
}
void BM_Julia_Hypercomplex(benchmark::State& s) {
  bench::Run_Shape(s, [] { return julia(HYPERCOMPLEX_TYPE); }, 1.2);
  Free_Iteration_Stack();
}
void BM_Bicubic_Split(benchmark::State& s) { bench::Run_Shape(s, [] { return patch(0); }, 1.2); }
void BM_Bicubic_Tree(benchmark::State& s) { bench::Run_Shape(s, [] { return patch(1); }, 1.2); }
void BM_Bicubic_Clipping(benchmark::State& s) { bench::Run_Shape(s, [] { return patch(2); }, 1.2); }
void BM_Bicubic_Rational_Clipping(benchmark::State& s) { bench::Run_Shape(s, [] { return patch(3); }, 1.2); }

}  // namespace

BENCHMARK(BM_Julia_Quaternion);
BENCHMARK(BM_Julia_Hypercomplex);
BENCHMARK(BM_Bicubic_Split);
BENCHMARK(BM_Bicubic_Tree);
BENCHMARK(BM_Bicubic_Clipping);
BENCHMARK(BM_Bicubic_Rational_Clipping);
