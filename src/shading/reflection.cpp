/*
 * Turns a shaded hit into its secondary rays and works out how much light they carry.
 * Refracted_Ray copies the incoming ray, lets Refraction_Ratios move the copy's interior stack
 * across the boundary, then sends it straight on, bends it once through refract_one, or splits it
 * into coloured samples that each go through refract_one. When no bent ray exists, refract_one
 * falls back to Reflected_Ray with the incoming ray. The running dispersion sample and the blur
 * flag are shared state that deeper rays see, so whichever call sets them has to clear them when
 * it ends.
 */
#include "shading/reflection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/messages.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "shading/interior.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"

namespace {

// Dispersion in progress: the sample being traced (0: none) and the sample count.
int Disp_Elem = 0;
// Refracted_Ray rewrites this count at a boundary only while no sample runs. During a sample it
// stays fixed, so deeper boundaries bend by the same position in the spread.
int Disp_Nelems = 0;

// Set by the outermost blurred reflection: reflections inside it take one sample.
bool Blur_Running = false;

// An interior placed without the scene language may carry no index or dispersion; it
// then behaves like the atmosphere instead of dividing by zero.
double ior_of(const Interior* interior) {
  return interior->ior > 0.0f ? interior->ior : Frame.atmosphere_ior;
}
double dispersion_of(const Interior* interior) {
  return interior->dispersion > 0.0f ? interior->dispersion : Frame.atmosphere_dispersion;
}

// The share of light a boundary reflects for the cosine c and index n; light that cannot
// leave the denser side is all reflected.
double fresnel(double c, double n) {
  // n is the index of the far side over the near side. For c = 1 and n = 1.5, g, a and b are all
  // 1.5, so f = 0.5 * 0.25 / 6.25 * 2 = 0.04. For c = 0.5 and n = 0.667, g2 is about -0.31 and all
  // light is reflected.
  const double g2 = n * n + c * c - 1.0;
  if (g2 < 0.0) return 1.0;
  const double g = std::sqrt(g2);
  const double a = c * (g + c) - 1.0;
  const double b = c * (g - c) + 1.0;
  const double f = 0.5 * ((g - c) * (g - c)) / ((g + c) * (g + c)) * (1.0 + (a * a) / (b * b));
  // With c = 0 and n = 1 the quotient is 0/0; that grazing case counts as fully reflected instead
  // of passing a NaN on.
  return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 1.0;
}

void normalise_or_keep(Vector& v, const Vector& fallback) {
  const double length = VLength(v);
  if (length > 1e-10) VInverseScale(v, v, length);
  else v = fallback;
}

}  // namespace

// The blur flag has to go too: left set, it would hold every later reflection to one sample, and
// no later call could clear it.
void Reset_Dispersion() {
  Disp_Elem = 0;
  Disp_Nelems = 0;
  Blur_Running = false;
}

void reflection_colour(double& weight, Colour& reflection, const float max_colour[3], const float min_colour[3],
                       int type, double falloff, double cosine, const Ray* ray, const Interior* interior) {
  const double c = cosine;
  if (type == 0) {
    const double max_max = std::max({max_colour[0], max_colour[1], max_colour[2]});
    const double max_min = std::max({min_colour[0], min_colour[1], min_colour[2]});
    weight *= std::max(max_max, max_min);
    // 1 − c is never below 0 for a normal facing the ray; rounding may take it there.
    const double base = std::max(0.0, 1.0 - c);
    // With falloff 2 and c = 0.5, f is 0.25, so a channel with minimum 0.1 and maximum 0.9 gives
    // 0.1 * 0.75 + 0.9 * 0.25 = 0.3.
    const double f = std::fabs(falloff - 1.0) <= 1e-10 ? base : kmath::pow(base, falloff);
    for (int ch = pRED; ch <= pBLUE; ch++) {
      if (std::fabs(f) < 1e-10) reflection[ch] = min_colour[ch];
      else if (std::fabs(f - 1.0) < 1e-10) reflection[ch] = max_colour[ch];
      else reflection[ch] = static_cast<float>(min_colour[ch] * (1.0 - f) + max_colour[ch] * f);
    }
    return;
  }
  if (type != 1) Fatal_Error("Illegal reflection_type.\n");

  // The relative index across the surface, from the interiors the ray is inside.  A ray
  // leaving the interior meets what lies outside it: the entry below it on the stack.
  const double own_ior = ior_of(interior), own_disp = dispersion_of(interior);
  // These are ratios of the ray's side to the far side; fresnel takes the inverse. From an
  // atmosphere of index 1 into an interior of 1.5, n is 1.5; on the way out it is 0.667, where
  // total reflection becomes possible.
  double n_r, d_r;
  const int at = Find_Ray_Interior(ray, interior);
  if (ray->Index < 0) {
    n_r = Frame.atmosphere_ior / own_ior;
    d_r = Frame.atmosphere_dispersion / own_disp;
  } else if (at < 0) {
    const Interior* top = ray->Interiors[ray->Index];
    n_r = ior_of(top) / own_ior;
    d_r = dispersion_of(top) / own_disp;
  } else if (ray->Index == 0) {
    n_r = own_ior / Frame.atmosphere_ior;
    d_r = own_disp / Frame.atmosphere_dispersion;
  } else {
    // Overlapping interiors may be left in any order. If the one being left is on top, the entry
    // below it lies outside; otherwise the top entry does.
    const Interior* outside = ray->Interiors[at == ray->Index ? ray->Index - 1 : ray->Index];
    n_r = own_ior / ior_of(outside);
    d_r = own_disp / dispersion_of(outside);
  }
  const double n = 1.0 / n_r;
  const double d = 1.0 / d_r;
  const bool max_black = max_colour[0] == 0.0f && max_colour[1] == 0.0f && max_colour[2] == 0.0f;
  // Spreads the index over the channels: red, green and blue use d to the powers -0.5, -0.1 and
  // 0.3. With n = 1.5 and d = 1.04 that is about 1.471, 1.494 and 1.518.
  const double n0 = n / std::sqrt(d);
  double strongest = 0.0;
  for (int k = 0; k < 3; k++) {
    const double n_k = n0 * kmath::pow(d, 0.4 * k);
    const double f = fresnel(c, n_k);
    // A black maximum selects the plain Fresnel share and ignores the minimum colour.
    reflection[k] = static_cast<float>(max_black ? f : max_colour[k] * f + (1.0 - f) * min_colour[k]);
    strongest = std::max(strongest, static_cast<double>(reflection[k]));
  }
  weight *= strongest;
}

void Reflected_Ray(const Vector& point, const Ray* ray, const Vector& normal, const Vector& raw_normal,
                   Colour& colour, double weight, double blur, int samples) {
  TraceLevel++;
  ReflectedRayFlag = 1;
  const bool blurred = std::fabs(blur) >= 1e-10;
  // Extra samples are spent only on the outermost blur and on rays that still matter; otherwise
  // nested blurs would multiply their sample counts, 10 inside 10 making 100 rays.
  if (Blur_Running || TraceLevel > MaxTraceLevel || weight < ADCBailout || RadiosityPretraceFlag || samples < 1)
    samples = 1;
  // Remembers whether this call set the flag, so that a nested reflection does not clear it while
  // the outer one is still sampling.
  const bool started_blur = blurred && !Blur_Running;
  if (started_blur) Blur_Running = true;

  if (!PhotonPassFlag) {
    // On an ordinary ray colour is a pure output and starts black. In the photon pass it carries
    // the photon's energy in, which is divided among the samples before they are traced.
    Make_ColourA(colour, 0, 0, 0, 0, 0);
  } else if (samples > 1) {
    for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] /= static_cast<float>(samples);
  }

  const Vector& d = ray->Direction;
  Ray new_ray;
  for (int i = 0; i < samples; i++) {
    Vector n1 = normal, n2 = raw_normal;
    if (blurred) {
      // An even height z and an even angle t pick a point evenly on a sphere of radius blur. The
      // same offset goes to both normals, so the surface test below tilts with the bent normal.
      const double z = 2.0 * Next_Rand() * RAND_FRACTION - 1.0;
      const double t = Next_Rand() * RAND_FRACTION * 2.0 * std::numbers::pi;
      const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
      Vector spread;
      Make_Vector(spread, r * kmath::cos(t) * blur, r * kmath::sin(t) * blur, z * blur);
      VAddEq(n1, spread);
      VAddEq(n2, spread);
    }
    // A spread that cancels the normal leaves the unspread one.
    normalise_or_keep(n1, normal);
    normalise_or_keep(n2, raw_normal);
    Vector r;
    VAddScaled(r, d, -2.0 * VDot(d, n1), n1);
    // If r dot n2 is -0.2, adding 0.4 times n2 turns it into +0.2. When r also points away from
    // n1, the bent normal faced away from the ray, so the incoming direction is mirrored on n2
    // instead.
    if (VDot(r, n2) < 0.0) {
      // The bent normal mirrored the ray into the surface: mirror it back out.
      if (VDot(r, n1) >= 0.0) VAddScaled(r, r, -2.0 * VDot(r, n2), n2);
      else VAddScaled(r, d, -2.0 * VDot(d, n2), n2);
    }
    VNormalize(r, r);
    new_ray.Origin = point;
    new_ray.Direction = r;
    // The mirrored ray stays on the same side of the surface, so it keeps the interior stack
    // unchanged.
    Copy_Ray_Interiors(&new_ray, ray);
    Stats[Reflected_Rays_Traced]++;
    if (!PhotonPassFlag) {
      Colour c;
      Trace_Ray_Once(&new_ray, c, weight, nullptr);
      for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] += c[ch];
    } else {
      Trace_Ray(&new_ray, colour, weight, nullptr);
    }
  }

  TraceLevel--;
  if (started_blur) Blur_Running = false;
  if (!PhotonPassFlag && samples > 1)
    for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] /= static_cast<float>(samples);
}

// Here n is the index of the side being left over the side being entered, the inverse of what
// fresnel takes: 0.667 going from 1 into 1.5, and 1.5 coming out. The ray's stack is changed as
// well, so call this once per crossing.
void Refraction_Ratios(Interior* interior, Ray* new_ray, double& n, double& d, int& count) {
  const bool running = Disp_Elem > 0;
  const double own_ior = ior_of(interior), own_disp = dispersion_of(interior);
  auto widen_count = [running, &count](const Interior* outer) {
    if (!running && outer->disp_nelems > count) count = outer->disp_nelems;
  };
  const int at = Find_Ray_Interior(new_ray, interior);
  if (new_ray->Index < 0) {
    // Entering from the atmosphere.
    Push_Ray_Interior(new_ray, interior);
    n = Frame.atmosphere_ior / own_ior;
    d = Frame.atmosphere_dispersion / own_disp;
  } else if (at < 0) {
    // Entering from inside another interior.
    const Interior* top = new_ray->Interiors[new_ray->Index];
    // Read the top before the push, which would put the entered interior itself there.
    n = ior_of(top) / own_ior;
    d = dispersion_of(top) / own_disp;
    widen_count(top);
    Push_Ray_Interior(new_ray, interior);
  } else {
    // Leaving it.
    Remove_Ray_Interior(new_ray, at);
    // With the interior removed, the top of the stack is what the ray enters, even if the interior
    // was not the top one.
    if (new_ray->Index < 0) {
      n = own_ior / Frame.atmosphere_ior;
      d = own_disp / Frame.atmosphere_dispersion;
    } else {
      const Interior* top = new_ray->Interiors[new_ray->Index];
      n = own_ior / ior_of(top);
      d = own_disp / dispersion_of(top);
      widen_count(top);
    }
  }
}

void Transmitted_Ray(Ray* new_ray, Colour& colour, double weight) {
  Stats[Transmitted_Rays_Traced]++;
  TraceLevel++;
  Trace_Ray(new_ray, colour, weight, nullptr);
  TraceLevel--;
}

// The cosine returned is that of the flipped normal, so it matches facing and not the normal
// passed in.
double Facing_Normal(const Ray* ray, const Vector& normal, Vector& facing) {
  const double c = VDot(ray->Direction, normal);
  if (c > 0.0) {
    VScale(facing, normal, -1.0);
    return c;
  }
  facing = normal;
  return -c;
}

int Dispersion_Sample() { return Disp_Elem; }
int Dispersion_Count() { return Disp_Nelems; }
void Set_Dispersion(int sample, int count) {
  Disp_Elem = sample;
  Disp_Nelems = count;
}

// Works on a copy of the ray, so the caller's interior stack still describes the near side
// afterwards. A split happens only at the first dispersive boundary; inside a running sample the
// ray bends once, by that sample's index.
int Refracted_Ray(Interior* interior, const Vector& point, const Ray* ray, const Vector& normal,
                  const Vector& raw_normal, Colour& colour, double weight) {
  Ray new_ray;
  new_ray.Origin = point;
  new_ray.Direction = ray->Direction;
  Copy_Ray_Interiors(&new_ray, ray);
  const bool running = Disp_Elem > 0;
  if (!running) Disp_Nelems = interior->disp_nelems;
  double n, d;
  Refraction_Ratios(interior, &new_ray, n, d, Disp_Nelems);
  // Without at least two samples there is no spread, and the divisions by count - 1 further on
  // would fail.
  if (Disp_Nelems <= 1) d = 1.0;

  if (std::fabs(n - 1.0) < 1e-10 && std::fabs(d - 1.0) < 1e-10) {
    Transmitted_Ray(&new_ray, colour, weight);
    return 0;
  }

  Vector facing;
  const double c = Facing_Normal(ray, normal, facing);

  if (!running && Disp_Nelems >= 2 && std::fabs(d - 1.0) >= 1e-10 && !RadiosityPretraceFlag) {
    // Split the ray into coloured samples spread over the dispersion.
    const int count = Disp_Nelems;
    // Sample i gets the index n * d^((i - 1) / (count - 1) - 0.5), the value dispersion_ior gives,
    // built up by repeated multiplication instead of a power per sample.
    double n_s = n / std::sqrt(d);
    const double step = kmath::pow(d, 1.0 / (count - 1));
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i < count; i++) {
      Disp_Elem = i;
      Colour s;
      Make_ColourA(s, 0, 0, 0, 0, 0);
      // Each sample needs its own copy, since refract_one writes the direction and traces the ray;
      // the copied stack has already crossed the boundary.
      Ray sample_ray = new_ray;
      refract_one(s, n_s, point, normal, facing, c, ray, &sample_ray, weight, raw_normal);
      Colour hue;
      dispersion_hue(hue, i, count);
      for (int ch = pRED; ch <= pBLUE; ch++) sum[ch] += hue[ch] * s[ch];
      n_s *= step;
    }
    for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] = static_cast<float>(sum[ch] / count * 3.0);
    // Back to no running sample, so that the next refraction can split again.
    Disp_Elem = 0;
    Disp_Nelems = 0;
    return 0;
  }
  if (Disp_Elem > 0 && Disp_Nelems > 1) n = dispersion_ior(n, d, Disp_Elem, Disp_Nelems);
  return refract_one(colour, n, point, normal, facing, c, ray, &new_ray, weight, raw_normal);
}

// Snell's law in vector form: t is the squared cosine on the far side. With n = 1.5 and c = 0.5, t
// = 2.25 * -0.75 + 1 = -0.69, so no refracted direction exists.
int refract_one(Colour& colour, double n, const Vector& point, const Vector& normal, const Vector& facing_normal,
                double cosine, const Ray* ray, Ray* new_ray, double weight, const Vector& raw_normal) {
  const double c = cosine;
  const double t = n * n * (c * c - 1.0) + 1.0;
  if (t < 0.0) {
    Stats[Internal_Reflected_Rays_Traced]++;
    // Passes the incoming ray, not new_ray, whose stack has already crossed the boundary that this
    // light does not cross.
    Reflected_Ray(point, ray, normal, raw_normal, colour, weight, 0.0, 1);
    return 1;
  }
  const double k = n * c - std::sqrt(t);
  Vector direction;
  VScale(direction, facing_normal, k);
  VAddScaled(direction, direction, n, ray->Direction);
  // Unit already for unit vectors; normalised so that a slightly long normal cannot
  // hand the shapes a ray they cannot measure.
  VNormalize(direction, direction);
  new_ray->Direction = direction;
  Stats[Refracted_Rays_Traced]++;
  TraceLevel++;
  Trace_Ray(new_ray, colour, weight, nullptr);
  TraceLevel--;
  return 0;
}

// The exponent runs from -0.5 at i = 1 to 0.5 at i = n_samples, so the middle sample keeps n
// itself. It needs at least two samples.
double dispersion_ior(double n, double d, int i, int n_samples) {
  return n * kmath::pow(d, static_cast<double>(i - 1) / (n_samples - 1) - 0.5);
}

// Runs from red at t = 0, about (0.99, 0.01, 0), through green to violet at t = 1, (1.2, 0, 1). n
// must be at least 2.
void dispersion_hue(Colour& hue, int i, int n) {
  const double t = static_cast<double>(i - 1) / (n - 1);
  double r = std::max(0.0, 0.9 - 2.0 * t);
  double b = std::max(0.0, 1.0 - (1.0 - t) * 5.0 / 3.0);
  r = 1.0 - (1.0 - r) * (1.0 - r);
  b = 1.0 - (1.0 - b) * (1.0 - b);
  double g = 1.0 - r - b;
  // Red is raised again at the violet end only after green was taken from it, so green does not
  // drop.
  if (t > 0.85) r = (t - 0.85) * 8.0;
  // Positive only for t between 0.1 and 0.6, with a peak of 0.25 at 0.35; it brightens the yellow
  // and green range.
  const double e = std::max(0.0, (t - 0.6) * (t - 0.1) * -4.0);
  r += e / 2.0;
  g += e;
  Make_ColourA(hue, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 0.0f, 0.0f);
}
