// Nanoseconds per ray of the intersection routines of the curved, flat and implicit
// shapes, for a fixed fan of rays aimed at each shape from all around (about half of them
// hit).  The sturm variants solve the same quartics with Sturm sequences.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/ray.h"
#include "shapes/cone.h"
#include "shapes/disc.h"
#include "shapes/poly.h"
#include "shapes/polygon.h"
#include "shapes/superellipsoid.h"
#include "shapes/torus.h"
#include "shapes/triangle.h"

namespace {

// The end points go in first, because the data and then the bounding box are computed from them.
// The radii stay as Create_Cylinder left them.
SceneObject* cylinder() {
  Cone* c = Create_Cylinder();
  Make_Vector(c->Base, 0, -1, 0);
  Make_Vector(c->Apex, 0, 1, 0);
  Compute_Cylinder_Data(c);
  Compute_Cone_BBox(c);
  return c;
}
// Same axis as the cylinder, but with the apex radius narrowed to 0.3 before the derived data are
// computed; the base radius stays as created.
SceneObject* cone() {
  Cone* c = Create_Cone();
  Make_Vector(c->Base, 0, -1, 0);
  Make_Vector(c->Apex, 0, 1, 0);
  c->Apex_Radius = 0.3;
  Compute_Cone_Data(c);
  Compute_Cone_BBox(c);
  return c;
}
SceneObject* disc() {
  Disc* d = Create_Disc();
  // Already of unit length: 0.36 + 0.64 = 1.
  Make_Vector(d->Normal, 0, 0.6, 0.8);
  // A squared radius: the hole reaches 0.5 from the centre.
  d->iradius2 = 0.25;
  Compute_Disc(d);
  return d;
}
// The flag is the one difference between the two variants, so the gap between their timings is the
// cost of the root solver.
SceneObject* torus(bool sturm) {
  Torus* t = Create_Torus();
  t->R = 1;
  t->r = 0.3;
  if (sturm) t->Flags |= STURM_FLAG;
  Compute_Torus_BBox(t);
  return t;
}
// The same torus as a quartic: (x^2+y^2+z^2+R^2-r^2)^2 = 4R^2(x^2+z^2).
SceneObject* quartic(bool sturm) {
  Poly* p = Create_Poly(4);
  // K is R^2 - r^2 with R = 1 and r = 0.3, the sizes used by torus(), so both describe one surface
  // and can be compared.
  const double K = 1 - 0.09;
  double* c = p->Coeffs;
  c[0] = c[20] = c[30] = 1;    // x^4, y^4, z^4
  c[4] = c[7] = c[23] = 2;     // x^2y^2, x^2z^2, y^2z^2
  // With S = x^2+y^2+z^2 the equation is (S + K)^2 - 4(x^2+z^2) = 0. Squaring gives 2K for each
  // squared term, and the right side takes 4 from x^2 and z^2: 1.82 - 4 = -2.18, while y^2 keeps
  // 1.82. The constant is 0.91^2 = 0.8281. The coefficients not set here have to be zero.
  c[9] = c[32] = 2 * K - 4;    // x^2, z^2
  c[25] = 2 * K;               // y^2
  c[34] = K * K;
  if (sturm) p->Flags |= STURM_FLAG;
  return p;
}
SceneObject* triangle() {
  Triangle* t = Create_Triangle();
  Make_Vector(t->P1, -1, -1, 0.2);
  Make_Vector(t->P2, 1, -0.8, -0.1);
  Make_Vector(t->P3, 0, 1, 0);
  Compute_Triangle(t, 0);
  return t;
}
SceneObject* polygon() {
  // Two closed contours in one list, each ending on a repeat of its first point: a square of side
  // 2, then one of side 0.8 inside it. The repeat marks where a contour ends, so dropping it would
  // run the two together.
  const Vector points[10] = {{{-1, -1, 0}}, {{1, -1, 0}}, {{1, 1, 0}}, {{-1, 1, 0}}, {{-1, -1, 0}},
                             {{-0.4, -0.4, 0}}, {{0.4, -0.4, 0}}, {{0.4, 0.4, 0}}, {{-0.4, 0.4, 0}}, {{-0.4, -0.4, 0}}};
  Polygon* p = Create_Polygon();
  Compute_Polygon(p, 10, points);
  return p;
}
SceneObject* superellipsoid() {
  Superellipsoid* s = Create_Superellipsoid();
  // Derived from the exponents 0.5 and 0.8, giving powers 4, 0.625 and 2.5. The middle one is the
  // ratio of the two exponents, so the three must change together.
  Make_Vector(s->Power, 2 / 0.5, 0.5 / 0.8, 2 / 0.8);
  Compute_Superellipsoid_BBox(s);
  return s;
}

void BM_Cylinder(benchmark::State& s) { bench::Run_Shape(s, cylinder, 1.5); }
void BM_Cone(benchmark::State& s) { bench::Run_Shape(s, cone, 1.5); }
void BM_Disc(benchmark::State& s) { bench::Run_Shape(s, disc, 1.5); }
// Run_Shape takes a builder without arguments, so the lambda binds the solver choice.
void BM_Torus(benchmark::State& s) { bench::Run_Shape(s, [] { return torus(false); }, 1.5); }
void BM_Torus_Sturm(benchmark::State& s) { bench::Run_Shape(s, [] { return torus(true); }, 1.5); }
void BM_Quartic(benchmark::State& s) { bench::Run_Shape(s, [] { return quartic(false); }, 1.5); }
void BM_Quartic_Sturm(benchmark::State& s) { bench::Run_Shape(s, [] { return quartic(true); }, 1.5); }
void BM_Triangle(benchmark::State& s) { bench::Run_Shape(s, triangle, 1.5); }
void BM_Polygon(benchmark::State& s) { bench::Run_Shape(s, polygon, 1.5); }
void BM_Superellipsoid(benchmark::State& s) { bench::Run_Shape(s, superellipsoid, 1.2); }

}  // namespace

BENCHMARK(BM_Cylinder);
BENCHMARK(BM_Cone);
BENCHMARK(BM_Disc);
BENCHMARK(BM_Torus);
BENCHMARK(BM_Torus_Sturm);
BENCHMARK(BM_Quartic);
BENCHMARK(BM_Quartic_Sturm);
BENCHMARK(BM_Triangle);
BENCHMARK(BM_Polygon);
BENCHMARK(BM_Superellipsoid);
