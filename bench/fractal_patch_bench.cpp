// Nanoseconds per ray of the julia fractal (quaternion and hypercomplex, c = (-0.2, 0.6,
// 0.2, 0)), of the bicubic patch by each of its four methods and of the same saddle as a
// rational bezier patch (plain, weighted, and trimmed by a square), for the same fan of rays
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
#include "shapes/rational_bezier.h"
#include "shapes/trim_shape.h"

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

// The saddle of patch() as a 4 x 4 rational bezier patch; trimmed, it keeps the square of
// parameters [0.2, 0.8]^2.
SceneObject* rational_patch(bool weighted, bool trimmed) {
  RationalBezierPatch* p = Create_Rational_Bezier();
  Allocate_Rational_Bezier_Points(p, weighted);
  auto* source = static_cast<BicubicPatch*>(patch(weighted ? 3 : 2));
  for (int k = 0; k < 16; k++) {
    p->X_Values[k] = source->Control_Points[k][X];
    p->Y_Values[k] = source->Control_Points[k][Y];
    p->Z_Values[k] = source->Control_Points[k][Z];
    if (weighted) p->Weights[k] = source->Weights[k];
  }
  Destroy_Object_List(source);
  if (trimmed) {
    TrimShape* square = Create_Trim(4, 5, 0, "trimming shape");
    const double u[5] = {0.2, 0.8, 0.8, 0.2, 0.2}, v[5] = {0.2, 0.2, 0.8, 0.8, 0.2};
    for (int k = 0; k < 5; k++) square->U_Values[k] = u[k], square->V_Values[k] = v[k];
    for (int k = 0; k < 4; k++) square->Segment_Types[k] = 2;
    Compute_Trim_BBox(square);
    p->Trims = MEM_NEW_ARRAY(TrimShape*, 1, "trimming curves");
    p->Trims[0] = square;
    p->Trim_Count = 1;
  }
  Compute_Rational_Bezier_BBox(p);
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
void BM_Bezier_Patch(benchmark::State& s) { bench::Run_Shape(s, [] { return rational_patch(false, false); }, 1.2); }
void BM_Bezier_Patch_Rational(benchmark::State& s) {
  bench::Run_Shape(s, [] { return rational_patch(true, false); }, 1.2);
}
void BM_Bezier_Patch_Trimmed(benchmark::State& s) {
  bench::Run_Shape(s, [] { return rational_patch(false, true); }, 1.2);
}

}  // namespace

BENCHMARK(BM_Julia_Quaternion);
BENCHMARK(BM_Julia_Hypercomplex);
BENCHMARK(BM_Bicubic_Split);
BENCHMARK(BM_Bicubic_Tree);
BENCHMARK(BM_Bicubic_Clipping);
BENCHMARK(BM_Bicubic_Rational_Clipping);
BENCHMARK(BM_Bezier_Patch);
BENCHMARK(BM_Bezier_Patch_Rational);
BENCHMARK(BM_Bezier_Patch_Trimmed);
