#include "shading/trace_ray.h"

#include "core/bbox.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "functions/function.h"
#include "shading/trace_levels.h"
#include "shading/trace_services.h"

namespace {

void set_colour(Colour& c, float r, float g, float b, float f, float t) { Make_ColourA(c, r, g, b, f, t); }

bool ray_in_hollow_only(const Ray* ray) {
  for (int i = 0; i <= ray->Index; i++)
    if (!Interior_Is_Hollow(ray->Interiors[i])) return false;
  return true;
}

// Traces once, then again at every other motion-blur time step when the first trace met a
// motion-blur copy, averaging colour and depth.
template <class TraceOnce>
double trace_time_steps(Ray* ray, Colour& colour, double weight, Intersection* hit, TraceOnce once) {
  if (TimeStepCount < 2 || CurrentTimeStep != 0) return once(ray, colour, weight, hit);
  Ray saved;
  saved.Origin = ray->Origin;
  saved.Direction = ray->Direction;
  Copy_Ray_Interiors(&saved, ray);
  double depth = once(ray, colour, weight, hit);
  const int first_step = CurrentTimeStep;
  if (!PhotonPassFlag && first_step != 0) {
    for (int i = 1; i <= TimeStepCount; i++) {
      if (i == first_step) continue;
      CurrentTimeStep = i;
      ray->Origin = saved.Origin;
      ray->Direction = saved.Direction;
      Copy_Ray_Interiors(ray, &saved);
      Colour c;
      depth += once(ray, c, weight / TimeStepCount, nullptr);
      for (int k = 0; k < 5; k++) colour[k] += c[k];
    }
    for (int k = 0; k < 5; k++) colour[k] /= static_cast<float>(TimeStepCount);
    depth /= TimeStepCount;
  }
  CurrentTimeStep = 0;
  return depth;
}

// A photon's hit.  A photon shot at a target, on its first stretch or while it passes
// through pass_through objects, ends on anything but the target, unless that object lets it
// pass; reaching the target ends the passing.  While the hit is shaded the photon is marked
// as specular when it arrived by passing through, so that it is not stored as a caustic.
void trace_photon_hit(Intersection* best, Colour& colour, Ray* ray, double weight) {
  const int pass_through = PhotonPassThrough;
  const int specular = PhotonSpecular;
  if (PhotonTarget != nullptr) {
    if (TraceLevel == 1 || PhotonPassThrough) {
      const SceneObject* o = best->Object;
      if (!(o->Photon_Flags & PH_TARGET_FLAG) || !object_in_tree(o, PhotonTarget)) {
        if (!(o->Photon_Flags & PH_PASSTHRU_FLAG)) {
          best->Depth = DEPTH_CUT_OFF;
          return;
        }
        PhotonPassThrough = 1;
      } else {
        PhotonPassThrough = 0;
      }
      PhotonHitTarget = 1;
    }
    PhotonSpecular = pass_through;
  }
  Shade_Intersection(best, colour, ray, weight);
  PhotonPassThrough = pass_through;
  PhotonSpecular = specular;
}

// One trace without time-step averaging.  A camera ray of the render loop may bring its
// own search (the vista buffer's, given the pixel's column); every other ray goes through
// the bounding tree or the object list.  The searches find the same hit, and a miss or a
// shading gets the same depth and weight either way.
double trace_once(Ray* ray, Colour& colour, double weight, Intersection* hit, Hit_Search search, int column) {
  Win_Test_Abort(0);
  Stats[Number_Of_Rays]++;
  if (!PhotonPassFlag) set_colour(colour, 0, 0, 0, 0, 1);

  const bool weight_cut = weight < ADCBailout;
  if (weight_cut) Stats[ADC_Saves]++;
  if (TraceLevel > MaxTraceLevel || weight_cut) return DEPTH_CUT_OFF;

  if (HighestTraceLevel < TraceLevel) HighestTraceLevel = TraceLevel;

  Intersection best;
  best.Depth = DEPTH_CUT_OFF;
  best.Object = nullptr;
  IsosurfaceDepthLimit = DEPTH_CUT_OFF;
  bool found = false;
  if (search != nullptr) {
    found = search(ray, column, &best);
  } else if (Options.Bounding && BBoxRoot != nullptr) {
    // The hit keeps the primitive that was hit (a CSG child, say); the tree's out-parameter
    // names the frame-level object that holds it.
    SceneObject* object = nullptr;
    found = Intersect_BBox_Tree(BBoxRoot, ray, &best, &object);
  } else {
    Intersection candidate;
    for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
      if (!PhotonPassFlag) {
        if ((o->Flags & NO_IMAGE_FLAG) && ReflectedRayFlag != 1) continue;
        if ((o->Flags & NO_REFLECTION_FLAG) && ReflectedRayFlag != 0) continue;
      }
      if (Intersect_Object(&candidate, o, ray) && candidate.Depth < best.Depth) {
        best = candidate;
        found = true;
      }
    }
  }

  IsosurfaceDepthLimit = DEPTH_CUT_OFF;

  if (PhotonPassFlag) {
    // A photon's colour is its energy: nothing along the way adds light to it, and a photon
    // that leaves the scene is simply gone.
    if (found) trace_photon_hit(&best, colour, ray, weight);
    else best.Depth = DEPTH_MISS;
    if (hit != nullptr) *hit = best;
    return best.Depth;
  }
  if (found) {
    Shade_Intersection(&best, colour, ray, weight);
  } else {
    best.Depth = DEPTH_MISS;
    Ray_Background_Colour(ray, colour);
  }

  if ((Options.QualityFlags & Q_VOLUME) && ray_in_hollow_only(ray)) Apply_Atmospheric_Effects(ray, &best, colour, 0);
  Apply_Glows(&best, ray, colour);
  if (hit != nullptr) *hit = best;
  return best.Depth;
}

}  // namespace

double Trace_Ray_Once(Ray* ray, Colour& colour, double weight, Intersection* hit) {
  return trace_once(ray, colour, weight, hit, nullptr, -1);
}

int object_in_tree(const SceneObject* object, const SceneObject* tree) {
  if (object == tree) return 1;
  if (tree->Type & COMPOUND_OBJECT)
    for (const SceneObject* c = static_cast<const CompoundObject*>(tree)->Children; c != nullptr; c = c->Sibling)
      if (object_in_tree(object, c)) return 1;
  return 0;
}

double Trace_Ray(Ray* ray, Colour& colour, double weight, Intersection* hit) {
  return trace_time_steps(ray, colour, weight, hit, Trace_Ray_Once);
}

double Trace_Ray_Searched(Ray* ray, Colour& colour, double weight, Intersection* hit, Hit_Search search, int column) {
  return trace_time_steps(ray, colour, weight, hit, [search, column](Ray* r, Colour& c, double w, Intersection* h) {
    return trace_once(r, c, w, h, search, column);
  });
}
