/*
 * Fills the photon maps of a frame by loading them from a file or by tracing rays from the lights.
 * Build_Photon_Maps swaps in the photon trace limits and runs shoot_frame, which may first count
 * photons to derive the spacing; it then restores the limits, balances the maps, estimates the
 * radii and may save. Shoot_Photons sends rings of rays at a target, or in all directions for the
 * global map. It leaves the current target, light, distance and width in globals, from which
 * Add_Surface_Photon and Add_Media_Photon work out the energy to store.
 */
#include "shading/photon_shooting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shading/lighting.h"
#include "shading/light_source.h"
#include "shading/media.h"
#include "shading/photon_file.h"
#include "shading/photon_map.h"
#include "shading/radiosity.h"
#include "shading/shadows.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"

// Null while global photons are shot, which is how Add_Surface_Photon chooses the map.
SceneObject* PhotonTarget = nullptr;
// Cleared before each ring of photons and read after it, to tell whether the ring reached the
// target.
int PhotonHitTarget = 0;
int PhotonPassThrough = 0;
int PhotonSpecular = 0;
LightSource* Photon_Light = nullptr;
double PhotonDistance = 0.0;
// Distance between neighbouring photons per unit of distance travelled, so its product with
// PhotonDistance is the side of the patch one photon stands for.
double PhotonWidth = 0.0;
Colour PhotonFilter = {};

namespace {

constexpr double PI = std::numbers::pi;
constexpr double BLACK_LEVEL = 0.003;
constexpr double INFINITE_TARGET = 1e9;  // a box side this long cannot be aimed at

// The scene's trace limits while the photon limits replace them.
struct SavedLimits {
  bool replaced = false;
  int max_trace_level = 0;
  double adc_bailout = 0.0;
};
SavedLimits Saved;

// The flags passed in are those of target and light joined, so an off flag on either beats an on
// flag on the other.
bool refraction_on(int flags) { return (flags & PH_RFR_ON_FLAG) && !(flags & PH_RFR_OFF_FLAG); }
bool reflection_on(int flags) { return (flags & PH_RFL_ON_FLAG) && !(flags & PH_RFL_OFF_FLAG); }

// A unit vector across the aim axis.
void perpendicular(Vector& p, const Vector& a) {
  Vector up;
  // Near the z axis the cross product with z would almost vanish, so y is used there.
  if (std::fabs(std::fabs(a[Z]) - 1.0) < 0.1) Make_Vector(up, 0, 1, 0);
  else Make_Vector(up, 0, 0, 1);
  VCross(p, a, up);
  VNormalize(p, p);
}

// The aim axis from the point toward the centre, with its length; false when they meet.
bool aim(Vector& axis, double& length, const Vector& from, const Vector& centre) {
  VSub(axis, centre, from);
  // Set even when the result is false, because Shoot_Photons goes on to compare it with the
  // target's radius.
  length = VLength(axis);
  if (length < 1e-10) return false;
  VInverseScale(axis, axis, length);
  return true;
}

bool photon_area_light(const LightSource* light) {
  return light->Photon_Area_Light && light->Area_Light && light->Area_Size1 >= 1 && light->Area_Size2 >= 1;
}

// The light's energy factor in a direction leaving it.  Cylinder lights are met at the
// same distance from their axis as the direction is (a unit vector) from theirs.
double light_energy(const LightSource* light, const Vector& direction) {
  if (light->Light_Type == SPOT_SOURCE) return Spot_Attenuation(light, VDot(direction, light->Direction));
  if (light->Light_Type == CYLINDER_SOURCE) {
    const double c = VDot(direction, light->Direction);
    if (c <= 0.0) return 0.0;
    Vector across;
    VAddScaled(across, direction, -c, light->Direction);
    return Cylinder_Attenuation(light, VLength(across));
  }
  return 1.0;
}

// Where grid point (i, j) of an area light lies; an axis of one point adds nothing.
void area_point(Vector& point, const LightSource* light, int i, int j) {
  point = light->Center;
  // With 5 points, i = 0, 2 and 4 lie at -0.5, 0 and 0.5 of Axis1 from the centre.
  if (light->Area_Size1 > 1)
    VAddScaled(point, point, static_cast<double>(i) / (light->Area_Size1 - 1) - 0.5, light->Axis1);
  if (light->Area_Size2 > 1)
    VAddScaled(point, point, static_cast<double>(j) / (light->Area_Size2 - 1) - 0.5, light->Axis2);
}

double next_fraction() { return Next_Rand() * RAND_FRACTION; }

// One photon from the start point in the direction with the light's colour times g.
void shoot_one(const Vector& start, const Vector& direction, double g) {
  PhotonSpecular = 0;
  PhotonPassThrough = 0;
  Stats[Number_Of_Photons_Shot]++;
  PhotonDistance = 0.0;
  // Too faint to be worth tracing, though already counted as shot.
  if (g < BLACK_LEVEL) return;
  Colour colour;
  const Colour& light = Photon_Light->Colour;
  Make_ColourA(colour, static_cast<float>(light[pRED] * g), static_cast<float>(light[pGREEN] * g),
               static_cast<float>(light[pBLUE] * g), 0.0f, 0.0f);
  Ray ray;
  ray.Origin = start;
  ray.Direction = direction;
  Reset_Ray_Interiors(&ray);
  Find_Containing_Interiors(start, ray.Interiors, &ray.Index);
  // With several time steps the photon meets the scene at the middle one, step 3 of 5; the step
  // goes back to 0 after the trace.
  CurrentTimeStep = TimeStepCount > 1 ? (TimeStepCount + 1) / 2 : 0;
  TraceLevel = 1;
  ReflectedRayFlag = 0;
  ShadowRayFlag = 0;
  Trace_Ray(&ray, colour, 1.0, nullptr);
  CurrentTimeStep = 0;
}

void shooting_status(const char* format, int shot, const LightSource* light, bool area) {
  const int size1 = area ? light->Area_Size1 : 1, size2 = area ? light->Area_Size2 : 1;
  Status_Info(format, shot, Surface_Photon_Map.Count, Media_Photon_Map.Count, size1, size2,
              static_cast<int>(Surface_Photon_Map.Range_Divider));
}

// The negated comparison also catches a side that is not a number.
bool infinite_box(const BBox& box) {
  for (int i = 0; i < 3; i++)
    if (!(box.Lengths[i] < INFINITE_TARGET)) return true;
  return false;
}

// The photon count falls with the square of the spacing: an estimate of 40000 with 10000 wanted
// doubles it. An estimate of zero leaves the spacing alone.
void scale_spacing(double& spacing, double sum, int wanted) {
  if (sum > 0.0) spacing *= std::sqrt(sum / wanted);
}

// Every light that may shoot: shadowless lights never do.
template <class Each>
void for_each_shooting_light(Each each) {
  for (LightSource* light = Frame.light_sources; light != nullptr; light = light->Next_Light_Source)
    if (light->Light_Type != SHADOWLESS_SOURCE) each(light);
}

void shoot_frame(const PhotonSettings& settings) {
  double count = 0.0;
  if (settings.Photon_Count > 0) {
    // A counting run: the same walk over lights and targets as the real one, but it just adds up
    // the expected photons.
    for_each_shooting_light([&](LightSource* light) { shoot_at_targets(Frame.objects, light, true, count); });
    // Writes to Options, from which Shoot_Photons takes the spacing in the shooting run below.
    scale_spacing(Options.Photons.Spacing, count, settings.Photon_Count);
  }
  if (settings.Global_Photons > 0) {
    count = 0.0;
    for_each_shooting_light([&](LightSource* light) {
      if (light->Photon_Flags & PH_TARGET_FLAG) Shoot_Photons(nullptr, light, true, count);
    });
    scale_spacing(Options.Photons.Global_Spacing, count, settings.Global_Photons);
  }
  for_each_shooting_light([&](LightSource* light) {
    if (light->Parallel) Warning(0, "Parallel lights not supported by photons. Using a point source instead.\n");
    if (light->Light_Type == CYLINDER_SOURCE) Warning(0, "Cylinder lights do not work perfectly with photons.\n");
    if ((light->Photon_Flags & PH_TARGET_FLAG) && settings.Global_Photons > 0)
      Shoot_Photons(nullptr, light, false, count);
    shoot_at_targets(Frame.objects, light, false, count);
  });
}

PhotonMap* const All_Maps[] = {&Surface_Photon_Map, &Global_Photon_Map, &Media_Photon_Map};

void estimate_radii() {
  // The estimate draws from a generator of its own, restarted here, so a map loaded from a
  // file gets the radius it had when it was shot.
  Photon_Rand_Reset();
  for (PhotonMap* map : All_Maps) Estimate_Gather_Radius(map, map == &Media_Photon_Map);
}

}  // namespace

void End_Photon_Pass() {
  // Limits are restored only when a pass replaced them, so this can also be called outside a pass,
  // as release_maps does.
  if (Saved.replaced) {
    MaxTraceLevel = Saved.max_trace_level;
    ADCBailout = Saved.adc_bailout;
  }
  Saved = SavedLimits{};
  PhotonPassFlag = 0;
  PhotonTarget = nullptr;
  PhotonHitTarget = 0;
  PhotonPassThrough = 0;
  PhotonSpecular = 0;
  PhotonLightFlags = 0;
  Photon_Light = nullptr;
  Set_Media_Light(nullptr);
  PhotonDistance = 0.0;
  PhotonWidth = 0.0;
}

void Build_Photon_Maps() {
  const PhotonSettings& settings = Options.Photons;
  if (!settings.photons_on || !Photon_Maps_Set_Up) return;
  // The frame's renders draw the same random numbers whether the photons were shot or
  // loaded.
  const uint32_t seed = Get_Rand_Seed();

  if (settings.Load_File && settings.File_Name[0] != '\0') {
    Status_Info("\nLoading Photon Maps...");
    if (!Load_Photon_Maps(settings.File_Name)) Fatal_Error("Could not load photon map (%s)\n", settings.File_Name);
    // The file holds the photons in kd order but no gather radius, so the radius is worked out
    // again and no balancing is done.
    estimate_radii();
    Set_Rand_Seed(seed);
    return;
  }

  PhotonPassFlag = 1;
  Status_Info("\nBuilding Photon Maps...");
  Saved.replaced = true;
  Saved.max_trace_level = MaxTraceLevel;
  Saved.adc_bailout = ADCBailout;
  // A negative setting keeps the scene's own limit.
  if (settings.Max_Trace_Level >= 0) MaxTraceLevel = settings.Max_Trace_Level;
  if (settings.ADC_Bailout >= 0.0) ADCBailout = settings.ADC_Bailout;

  shoot_frame(settings);

  End_Photon_Pass();
  // Balancing comes before the estimate, which gathers from the tree, and before saving, which
  // writes the photons in tree order.
  for (PhotonMap* map : All_Maps) Balance_Photon_Map(map);
  estimate_radii();
  Set_Rand_Seed(seed);

  if (settings.File_Name[0] != '\0' && !settings.Load_File) {
    const int stored = Surface_Photon_Map.Count + Global_Photon_Map.Count + Media_Photon_Map.Count;
    if (stored > 0) {
      Status_Info("\nSaving Photon Maps...");
      if (!Save_Photon_Maps(settings.File_Name)) Warning(0, "Could not save photon map.\n");
    } else {
      Warning(0, "Could not save photon map - no photons!\n");
    }
  }
}

void shoot_at_targets(SceneObject* objects, LightSource* light, bool counting, double& count) {
  for (SceneObject* o = objects; o != nullptr; o = o->Sibling) {
    // A compound marked as a target is shot at as a whole, without visiting its children; an
    // unmarked one is searched for targets inside.
    if ((o->Photon_Flags & PH_TARGET_FLAG) && !(o->Type & LIGHT_SOURCE_OBJECT)) {
      Shoot_Photons(o, light, counting, count);
    } else if ((o->Type & COMPOUND_OBJECT) && !(o->Type & LIGHT_SOURCE_OBJECT)) {
      shoot_at_targets(static_cast<CompoundObject*>(o)->Children, light, counting, count);
    }
  }
}

// With counting on, it adds the expected number of photons to count and returns before any ray is
// traced. Otherwise it shoots rings of growing angle theta around the axis, each ring stepping
// round in phi.
void Shoot_Photons(SceneObject* target, LightSource* light, bool counting, double& count) {
  const PhotonSettings& settings = Options.Photons;
  Photon_Light = light;
  Set_Media_Light(light);
  PhotonTarget = target;
  int flags;
  if (target != nullptr) {
    PhotonLightFlags = light->Photon_Flags;
    flags = target->Photon_Flags | light->Photon_Flags;
  } else {
    // Global photons do not consult the light's own flags: both kinds are on, so the test below
    // passes.
    PhotonLightFlags = flags = PH_RFL_ON_FLAG | PH_RFR_ON_FLAG;
  }
  if (!refraction_on(flags) && !reflection_on(flags)) return;

  Vector axis, across;
  double half_angle = PI;
  Vector centre{};
  if (target != nullptr) {
    // Objects without bounds cannot be aimed at: their rings would never end.
    if (infinite_box(target->BBox)) {
      if (!counting) Warning(0, "Photon target without finite bounds skipped.\n");
      return;
    }
    Vector half;
    for (int i = 0; i < 3; i++) {
      half[i] = target->BBox.Lengths[i] / 2.0;
      centre[i] = target->BBox.Lower_Left[i] + half[i];
    }
    // Radius of the sphere around the target's box, which the rays have to cover.
    const double radius = VLength(half);
    double length;
    if (aim(axis, length, light->Center, centre)) {
      perpendicular(across, axis);
    } else {
      Make_Vector(axis, 0, 0, 1);
      Make_Vector(across, 0, 1, 0);
    }
    // A light inside the sphere shoots in every direction, with half_angle left at pi. Raising
    // length to the radius keeps the angle between photons from growing without bound as the light
    // nears the centre.
    if (length < radius) {
      length = radius;
    } else {
      half_angle = kmath::atan(radius / length);
    }
    // Length is still 0 when a box without size sits at the light itself; the division below needs
    // it positive.
    if (!(length > 0.0)) return;
    const double spacing = target->Photon_Spacing * settings.Spacing;
    // The spacing is measured at the target, and dividing by the distance turns it into a width
    // per unit travelled.
    PhotonWidth = spacing / length;
    if (counting) {
      // The disc's area over the square of the spacing. A radius of 1 and a spacing of 0.01 give
      // about 31416, and refraction alone on a target that takes photons doubles it before the
      // final halving.
      double n = PI * (radius / spacing) * (radius / spacing);
      if (refraction_on(flags) && reflection_on(flags)) n *= 1.5;
      if (refraction_on(flags) && !(target->Photon_Flags & PH_IGNORE_PHOTONS_FLAG))
        n *= reflection_on(flags) ? 3.0 : 2.0;
      count += n / 2.0;
      return;
    }
  } else {
    Make_Vector(axis, 0, 0, 1);
    Make_Vector(across, 0, 1, 0);
    PhotonWidth = light->Photon_Spacing * settings.Global_Spacing;
    if (counting) {
      // The whole sphere over the square each photon covers at unit distance: a width of 0.1 gives
      // about 1257.
      if (PhotonWidth > 0.0) count += 4.0 * PI / (PhotonWidth * PhotonWidth);
      return;
    }
  }

  const bool area = photon_area_light(light);
  // Every direction is shot from every grid point, so the width grows to keep the total about the
  // same. A 4 by 4 grid makes it 4 times as wide; the energy, which goes with the width squared,
  // rises 16 times and the share of 1/16 cancels that.
  if (area) PhotonWidth *= std::sqrt(static_cast<double>(light->Area_Size1) * light->Area_Size2);
  // A width of zero would give a zero step and a ring loop that never ends.
  if (!(PhotonWidth > 0.0)) return;
  const double d_theta = kmath::atan(PhotonWidth);
  const int size1 = area ? light->Area_Size1 : 1, size2 = area ? light->Area_Size2 : 1;
  const double share = 1.0 / (static_cast<double>(size1) * size2);
  const double jitter = settings.Jitter;
  int shot = 0;
  bool reached_before = false;

  for (double theta = 0.0; theta < half_angle; theta += d_theta) {
    PhotonHitTarget = 0;
    // A ring's radius goes with sin(theta), so dividing by it keeps neighbours about d_theta apart
    // on each ring. At theta 0 the step is a full turn, which gives a single direction.
    const double d_phi = theta < 1e-10 ? 2.0 * PI : d_theta / kmath::sin(theta);
    const double phi0 = next_fraction() * d_phi / 2.0 - PI;
    // The half step held back keeps rounding from adding a last photon on top of the first.
    for (double phi = phi0; phi < phi0 + 2.0 * PI - d_phi / 2.0; phi += d_phi) {
      const double jphi = phi + (next_fraction() - 0.5) * d_phi * jitter;
      const double jtheta = theta + (next_fraction() - 0.5) * d_theta * jitter;
      for (int i = 0; i < size1; i++) {
        for (int j = 0; j < size2; j++) {
          Vector start = light->Center;
          Vector a = axis, p = across;
          if (area) {
            area_point(start, light, i, j);
            double length;
            // Each grid point gets its own axis toward the target's centre; global photons keep
            // the common one.
            if (target != nullptr && aim(a, length, start, centre)) perpendicular(p, a);
          }
          Vector direction;
          // Tilts the axis by jtheta, then the transform turns the result around the axis by jphi.
          VLinComb2(direction, kmath::cos(jtheta), a, -kmath::sin(jtheta), p);
          Transform turn;
          Axis_Angle_Transform(&turn, a, jphi);
          Transform_Direction(direction, direction, &turn);
          shoot_one(start, direction, light_energy(light, direction) * share);
          if (++shot % 100 == 0)
            shooting_status("\rBuilding Photon Maps... this=%d, total=%d, m=%d, area %d, %d : %d", shot, light, area);
        }
      }
    }
    // A ring that misses ends the shooting once an earlier ring has hit, but not before theta
    // passes the Autostop share of the cone. With Autostop at 0.5, a gap in the inner half, such
    // as the hole of a ring, does not stop it.
    if (target != nullptr && !PhotonHitTarget && reached_before && theta > settings.Autostop * half_angle) break;
    if (PhotonHitTarget) reached_before = true;
  }
  Status_Info("\rBuilding Photon Maps... this=%d, total=%d, m=%d : %d", shot, Surface_Photon_Map.Count,
              Media_Photon_Map.Count, static_cast<int>(Surface_Photon_Map.Range_Divider));
}

void Add_Surface_Photon(const Vector& point, const Ray* ray, const Colour& colour) {
  PhotonMap* map = PhotonTarget != nullptr ? &Surface_Photon_Map : &Global_Photon_Map;
  Stats[PhotonTarget != nullptr ? Number_Of_Photons_Stored : Number_Of_Global_Photons_Stored]++;
  const double fade = Photon_Light != nullptr ? Light_Fade(Photon_Light, PhotonDistance) : 1.0;
  // Distance times width, squared, is the area the photon stands for where it lands. At distance
  // 10 and width 0.01 that is 0.1 by 0.1, or 0.01, times the fade. The gather later divides by the
  // area it searched.
  const float scale = static_cast<float>(fade) * static_cast<float>(PhotonDistance * PhotonDistance) *
                      static_cast<float>(PhotonWidth * PhotonWidth);
  Colour energy;
  Make_ColourA(energy, colour[pRED] * scale, colour[pGREEN] * scale, colour[pBLUE] * scale, 0.0f, 0.0f);
  Store_Photon(map, point, ray, energy);
}

void Add_Media_Photon(const Vector& point, const Ray* ray, const Colour& colour, double x) {
  // Global photons leave nothing in the media map.
  if (PhotonTarget == nullptr) return;
  Stats[Number_Of_Media_Photons_Stored]++;
  // The sample lies x beyond the distance recorded so far, and both the fade and the patch size
  // need the whole path.
  const double travelled = PhotonDistance + x;
  const double fade = Photon_Light != nullptr ? Light_Fade(Photon_Light, travelled) : 1.0;
  const float scale = static_cast<float>(fade) * static_cast<float>(travelled * travelled) *
                      static_cast<float>(PhotonWidth * PhotonWidth);
  Colour energy;
  Make_ColourA(energy, colour[pRED] * scale, colour[pGREEN] * scale, colour[pBLUE] * scale, 0.0f, 0.0f);
  Store_Photon(&Media_Photon_Map, point, ray, energy);
}

// Entry k of the radiosity sample directions is taken in a frame whose z axis is d, so the bounces
// spread around d.
void Photon_Bounce_Direction(Ray* ray, const Vector& d, const Vector& normal, int k) {
  ray->Direction = d;
  Vector b1, b2, s;
  perpendicular(b1, d);
  VCross(b2, d, b1);
  VNormalize(b2, b2);
  Unpack_Sample_Direction(Radiosity_Direction_Entry(k), s);
  Vector direction;
  // With d practically along +z the sample is used without turning.
  if (std::fabs(d[Z] - 1.0) < 0.001) {
    direction = s;
  } else {
    for (int i = 0; i < 3; i++) direction[i] = s[X] * b1[i] + s[Y] * b2[i] + s[Z] * d[i];
  }
  const double c = VDot(direction, normal);
  // A direction into the surface is mirrored to the side of the normal: with a unit normal, a
  // cosine of -0.3 becomes 0.3.
  if (c < 0.0) VAddScaled(direction, direction, -2.0 * c, normal);
  VNormalize(direction, direction);
  ray->Direction = direction;
}
