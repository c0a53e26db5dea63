/*
 * Shades a hit: Shade_Intersection finds the normal, collects the object's weighted textures and
 * sums what do_texture_map returns for each. do_texture_map walks down through averages, material
 * maps and patterned blends until it reaches plain textures, whose layers gather light, refraction
 * and reflection. Those last two trace further rays that can come back here, so texture lists,
 * weights and shadow cache live in one level per nested hit. A level is pushed before its lists
 * are filled and popped when the hit is done. The same walk carries photons, with colour then
 * holding energy to hand down instead of light to return.
 */
#include "shading/shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/blend_map.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "functions/isoblob.h"
#include "shading/image_map.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shading/media.h"
#include "shading/normal.h"
#include "shading/photon_lighting.h"
#include "shading/photon_texture.h"
#include "shading/pigment.h"
#include "shading/radiosity.h"
#include "shading/reflection.h"
#include "shading/shadows.h"
#include "shading/shape_textures.h"
#include "shading/texture.h"
#include "shading/trace_levels.h"
#include "shading/trace_services.h"
#include "shading/warp.h"
#include "shapes/blob.h"
#include "shapes/csg.h"
#include "shapes/mesh.h"

// Ray recursion globals shared with the trace entry.
int TraceLevel = 0;
int MaxTraceLevel = 5;
int HighestTraceLevel = 0;
double ADCBailout = 0.0;
// Sum of the depths of the hits being shaded now, from the outermost to the deepest;
// Shade_Intersection adds its own and takes it off again.
double Total_Depth = 0.0;

long Shading_Stacks_Size = 0;
// These three point into the current level's lists and own nothing. They change with every push,
// pop or growth, so don't keep copies across a call that may shade or grow.
Texture** Current_Textures = nullptr;
double* Current_Weights = nullptr;
ShadowCacheEntry* Current_Shadow_Cache = nullptr;
int PhotonReceiverFlags = 0;

namespace {

constexpr int INITIAL_ENTRIES = 16;
constexpr int INITIAL_LEVELS = 20;
// Sizes the reflections array in shade_texture_layers, which stops with an error rather than write
// past it.
constexpr int MAX_LAYERS = 20;
constexpr int MAX_NESTED_TEXTURES = 101;
// Layers and textures whose remaining weight is below this are not worth shading.
constexpr double BLACK_LEVEL = 0.003;
constexpr uint32_t POST_UV_FIELD = 0x20;  // the post-processing data asks for uv

// The array itself moves when it grows, so code that can recurse holds a level's index, not a
// pointer to it.
ShadingLevel* Levels = nullptr;
int Level_Count = 0;    // levels allocated
int Current_Level = -1;
int Entry_Count = 0;    // entries of every level's texture and weight lists
int Cache_Entries = 0;  // shadow cache entries per level

// The averaged, material-map and patterned textures being walked around the point.
const Texture* Nested_Textures[MAX_NESTED_TEXTURES];
int Nested_Count = 0;

bool nested_textures_on() { return UnofficialLevel >= 30; }

// Each push needs a pop on the same path out of do_texture_map, because layer_normal replays the
// whole list for every bent normal.
void push_nested(const Texture* t) {
  if (!nested_textures_on()) return;
  if (Nested_Count >= MAX_NESTED_TEXTURES) Fatal_Error("Too many nested textures.");
  Nested_Textures[Nested_Count++] = t;
}
void pop_nested() {
  if (nested_textures_on() && Nested_Count > 0) Nested_Count--;
}

// Counts the bytes of the lists only, not the ShadingLevel records that point to them.
void recount_size() {
  Shading_Stacks_Size = static_cast<long>(Level_Count) *
                        static_cast<long>(Entry_Count * (sizeof(Texture*) + sizeof(double)) +
                                          Cache_Entries * sizeof(ShadowCacheEntry));
}

// Entry_Count and Cache_Entries must be set before this runs, as they give the array sizes.
void alloc_level(ShadingLevel& level) {
  level.weights = MEM_NEW_ARRAY(double, static_cast<size_t>(Entry_Count), "Weight list stack");
  level.textures = MEM_NEW_ARRAY(Texture*, static_cast<size_t>(Entry_Count), "Weight list stack");
  level.shadow_cache = MEM_NEW_ARRAY(ShadowCacheEntry, static_cast<size_t>(Cache_Entries), "Weight list stack");
}

void set_current_lists() {
  if (Current_Level < 0) {
    Current_Textures = nullptr;
    Current_Weights = nullptr;
    Current_Shadow_Cache = nullptr;
    return;
  }
  Current_Textures = Levels[Current_Level].textures;
  Current_Weights = Levels[Current_Level].weights;
  Current_Shadow_Cache = Levels[Current_Level].shadow_cache;
}

// Takes the larger of the counted lights and the frame's own count, and at least 1, so a scene
// without lights still gets a real array. Entry_Count is left to the caller.
void alloc_shading_levels() {
  int lights = 0;
  for (LightSource* l = Frame.light_sources; l != nullptr; l = l->Next_Light_Source) lights++;
  Cache_Entries = std::max({lights, Frame.light_count, 1});
  Level_Count = INITIAL_LEVELS;
  Current_Level = -1;
  Levels = MEM_NEW_ARRAY(ShadingLevel, static_cast<size_t>(Level_Count), "Weight list stack");
  for (int i = 0; i < Level_Count; i++) alloc_level(Levels[i]);
  recount_size();
}

void free_shading_levels() {
  if (Levels != nullptr) {
    for (int i = 0; i < Level_Count; i++) {
      MEM_FREE(Levels[i].weights);
      MEM_FREE(Levels[i].textures);
      MEM_FREE(Levels[i].shadow_cache);
    }
    MEM_FREE(Levels);
  }
  Levels = nullptr;
  Level_Count = 0;
  Current_Level = -1;
  Shading_Stacks_Size = 0;
}

// Every level grows, not just the current one, so that Entry_Count holds for all of them. The
// lists of outer hits still being shaded keep their contents but may move.
void grow_weight_entries(int count) {
  for (int i = 0; i < Level_Count; i++) {
    Levels[i].weights = static_cast<double*>(
        MEM_REALLOC(Levels[i].weights, static_cast<size_t>(count) * sizeof(double), "Weight list stack"));
    Levels[i].textures = static_cast<Texture**>(
        MEM_REALLOC(Levels[i].textures, static_cast<size_t>(count) * sizeof(Texture*), "Weight list stack"));
  }
  Entry_Count = count;
  recount_size();
  set_current_lists();
}

// The new levels are allocated before Level_Count changes, since the old count tells where they
// start.
void grow_weight_stack(int count) {
  Levels = static_cast<ShadingLevel*>(
      MEM_REALLOC(Levels, static_cast<size_t>(count) * sizeof(ShadingLevel), "Weight list stack"));
  for (int i = Level_Count; i < count; i++) alloc_level(Levels[i]);
  Level_Count = count;
  recount_size();
  set_current_lists();
}

// Layers of one plain texture on an ordinary ray.
void shade_texture_layers(Colour& colour, const Texture* layers, const Vector& point, const Vector& normal,
                          Ray* ray, double weight, Intersection* hit) {
  // Walks the layers from the top down. filter holds, per channel, how much light from below still
  // gets through the layers already passed, and each layer's own light is scaled by it. Refraction
  // takes what is left after the last layer, and reflections are traced at the end from the values
  // stored on the way.
  Make_ColourA(colour, 0, 0, 0, 0, 0);
  float filter[3] = {1.0f, 1.0f, 1.0f};
  double layer_weight = 1.0;
  int layer_number = 0;
  bool got_pigment = false;
  SceneObject* object = hit->Object;
  Interior* interior = object->Interior;
  const uint32_t quality = Options.QualityFlags;
  LayerReflection reflections[MAX_LAYERS];  // filled as the layers are walked
  int walked = 0;                           // layers whose reflection values are stored
  // Refraction bends by the top layer's normal, while n moves on and ends up as that of the last
  // layer walked.
  Vector refraction_normal = normal;
  Vector n = normal;  // the perturbed normal of the layer walked last
  // Radiosity light is looked up at most once per texture, for the first layer that shows enough of it.
  const bool radiosity_on = (Options.OptionFlags & OPT_RADIOSITY) && Options.Radiosity.Radiosity_Block_Given &&
                            RadiosityTraceLevel <= Options.Radiosity.Recursion_Limit;
  float radiosity_colour[3] = {1.0f, 1.0f, 1.0f};
  bool radiosity_done = false;

  for (const Texture* layer = layers; layer != nullptr && layer_weight > BLACK_LEVEL; layer = Next_Layer(layer)) {
    layer_normal(n, layer, normal, point, hit);
    if (layer == layers) refraction_normal = n;

    Colour p;
    Make_ColourA(p, 0, 0, 0, 0, 0);
    const int got = layer->pigment != nullptr && Compute_Pigment(p, layer->pigment, point, hit);
    if (got) got_pigment = true;

    const Finish* finish = layer->finish != nullptr ? layer->finish : &Default_Finish;
    LayerReflection* reflection = nullptr;
    // Quick colour takes the pigment alone, without lights, and leaves reflection null, which the
    // energy step below has to check.
    if (quality & Q_QUICKC) {
      Make_ColourA(colour, p[pRED], p[pGREEN], p[pBLUE], 0.0f, 0.0f);
    } else {
      if (++layer_number > MAX_LAYERS) Fatal_Error("Too many texture layers.");
      reflection = &reflections[walked++];
      layer_reflection(*reflection, *finish, p, n, ray, interior, layer_weight * weight);

      const float m = std::max({p[pRED], p[pGREEN], p[pBLUE]});
      // Despite its name, opacity is the share of light the layer lets through, and k the share it
      // keeps. For pigment (0.8, 0.4, 0.2) with filter 0.5 and transmit 0.1 it is 0.5 * 0.8 + 0.1
      // = 0.5, so k is 0.5 as well.
      const double opacity = std::min(1.0, std::fabs(static_cast<double>(p[pFILTER]) * m) + p[pTRANSM]);
      const double k = 1.0 - opacity;

      if (radiosity_on) {
        if (!radiosity_done) {
          // Estimates how bright the layer's diffuse light can appear through the layers above.
          // Only a layer that passes the limit pays for the lookup, and the result is then used
          // for the layers below it too.
          const double g = finish->diffuse * k *
                           (0.287 * p[pRED] * filter[pRED] + 0.589 * p[pGREEN] * filter[pGREEN] +
                            0.114 * p[pBLUE] * filter[pBLUE]);
          if (g > 0.009) {
            Radiosity_Ambient(hit->IPoint, normal, Options.Radiosity.Use_Normal ? n : normal, radiosity_colour,
                              g * weight);
            radiosity_done = true;
          }
        }
        for (int ch = pRED; ch <= pBLUE; ch++)
          colour[ch] += static_cast<float>(finish->diffuse * p[ch] * radiosity_colour[ch] * filter[ch] * k);
      }
      for (int ch = pRED; ch <= pBLUE; ch++)
        colour[ch] += static_cast<float>(finish->ambient[ch] * p[ch] * Frame.ambient_light[ch] * filter[ch] * k);

      // Set before the light is gathered, so that it describes this object and not one shaded by a
      // deeper ray.
      PhotonReceiverFlags = object->Photon_Flags;
      Colour light;
      Make_ColourA(light, 0, 0, 0, 0, 0);
      add_light_sources(*finish, hit->IPoint, ray, n, p, light, k, object);
      for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] += light[ch] * filter[ch];
      if (!(object->Photon_Flags & PH_IGNORE_PHOTONS_FLAG)) {
        photon_lighting(*finish, hit->IPoint, ray, n, normal, p, light, k, object);
        for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] += light[ch] * filter[ch];
      }
    }

    if (got) {
      for (int ch = pRED; ch <= pBLUE; ch++) {
        // With pigment 0.8, filter 0.5 and transmit 0.1, a channel passes on 0.5 * 0.8 + 0.1 = 0.5
        // of its light. A second layer like it leaves 0.25.
        filter[ch] *= p[pFILTER] * p[ch] + p[pTRANSM];
        // Light a layer reflects is light it does not pass on.
        if (finish->conserve_energy && reflection != nullptr)
          filter[ch] *= std::min(1.0f, 1.0f - reflection->colour[ch]);
      }
    }

    // The brightness of the remaining filter decides whether the walk goes on and scales the ray
    // weight of the next layer's reflection.
    layer_weight = std::fabs(0.297 * filter[0] + 0.589 * filter[1] + 0.114 * filter[2]);
    if (layer_weight > 1.0) layer_weight = 1.0;
  }

  if (interior != nullptr && layer_weight > BLACK_LEVEL && (quality & Q_REFRACT)) {
    const double w = std::max({filter[0], filter[1], filter[2]}) * weight;
    Colour refracted;
    Make_ColourA(refracted, 0, 0, 0, 0, 0);
    const int total_reflection =
        Refracted_Ray(interior, hit->IPoint, ray, refraction_normal, normal, refracted, w);
    // Fading applies only if the ray travelled inside this interior to reach the hit, which makes
    // hit->Depth the distance covered in it. The stack can still be asked here because
    // Refracted_Ray works on a copy.
    const bool faded = Find_Ray_Interior(ray, interior) >= 0 && std::fabs(interior->fade_distance) > 1e-10;
    for (int ch = pRED; ch <= pBLUE; ch++) {
      const double fade = faded ? refraction_fade(interior, hit->Depth, ch) : interior->refraction;
      // Totally reflected light did not pass through the surface, so the pigment does not tint it.
      const double through = (!total_reflection && got_pigment) ? filter[ch] : 1.0;
      colour[ch] += static_cast<float>(through * refracted[ch] * fade);
    }
    colour[pTRANSM] = 0.0f;
  }

  if (quality & Q_REFLECT) {
    for (int i = 0; i < walked; i++) {
      const LayerReflection& r = reflections[i];
      if (!Any_Light(r.colour)) continue;
      Colour q;
      // q needs no starting value: this function runs only outside the photon pass, where
      // Reflected_Ray clears its result first.
      Reflected_Ray(hit->IPoint, ray, n, normal, q, r.weight, r.blur, r.samples);
      for (int ch = pRED; ch <= pBLUE; ch++) {
        // Negative light has no power; it adds nothing.
        const double seen = r.exponent == 1.0 ? q[ch] : kmath::pow(std::max(0.0f, q[ch]), r.exponent);
        colour[ch] += static_cast<float>(seen * r.colour[ch]);
      }
    }
  }

  // The media of the hollow interiors the ray crossed on its way to the hit.
  Render_Interior_Media(ray, hit, colour, 0);
}

// The photon's share of energy goes into each texture of the average by its weight.
void photon_average_texture(Colour& photon, const Texture* texture, const Vector& point, const Vector& normal,
                            Ray* ray, double weight, Intersection* hit) {
  // Entries weighing 1 and 3 receive 0.25 and 0.75 of the energy, so together they hand on just
  // what came in. If the weights add up to 0, the photon goes no further here.
  const Blend_Map* map = texture->blend_map;
  double total = 0.0;
  for (int i = 0; i < map->Number_Of_Entries; i++) total += map->Blend_Map_Entries[i].Value;
  if (total == 0.0) return;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    Colour share = photon;
    for (int ch = pRED; ch <= pBLUE; ch++) share[ch] = static_cast<float>(photon[ch] * e.Value / total);
    do_texture_map(share, e.Vals.Texture, point, normal, ray, weight, hit, 0);
  }
}

void average_texture(Colour& colour, const Texture* texture, const Vector& point, const Vector& normal, Ray* ray,
                     double weight, Intersection* hit, int shadow) {
  // Each entry is shaded into its own colour and added with its weight, in all five channels; only
  // the end result is divided by the total.
  Colour sum;
  Make_ColourA(sum, 0, 0, 0, 0, 0);
  double total = 0.0;
  const Blend_Map* map = texture->blend_map;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    do_texture_map(c, e.Vals.Texture, point, normal, ray, weight, hit, shadow);
    for (int ch = 0; ch < 5; ch++) sum[ch] += static_cast<float>(c[ch] * e.Value);
    total += e.Value;
  }
  // Weights that add up to nothing give black rather than a division by zero.
  if (total == 0.0) {
    Make_ColourA(colour, 0, 0, 0, 0, 0);
    return;
  }
  for (int ch = 0; ch < 5; ch++) colour[ch] = static_cast<float>(sum[ch] / total);
}

}  // namespace

// Fills r with what the later reflected ray needs. r.weight starts as the weight of the layer, and
// reflection_colour then scales it down or up by the strength of the reflection.
void layer_reflection(LayerReflection& r, const Finish& finish, const Colour& pigment, const Vector& n,
                      const Ray* ray, const Interior* interior, double weight) {
  r.exponent = finish.reflection_exponent;
  r.blur = finish.reflection_blur;
  r.samples = finish.reflection_samples;
  r.weight = weight;
  Make_ColourA(r.colour, 0, 0, 0, 0, 0);
  const double c = -VDot(n, ray->Direction);
  // Has to come before reflection_colour, which reads the interior for type 1.
  if (interior == nullptr && finish.reflection_type == 1) Fatal_Error("Reflection_Type 1 used with no interior.\n");
  reflection_colour(r.weight, r.colour, finish.reflection_max, finish.reflection_min, finish.reflection_type,
                    finish.reflection_falloff, c, ray, interior);
  // Tints the reflection with the pigment, less so as f nears 1. With pigment 0.8, f = 0.5 and
  // reflect_metallic = 1 the factor is -0.2 * 0.5 + 1 = 0.9; at f = 1 the reflection keeps its
  // colour.
  if (finish.reflect_metallic != 0.0f) {
    const double f = metallic_factor(c);
    for (int ch = pRED; ch <= pBLUE; ch++)
      r.colour[ch] =
          static_cast<float>(r.colour[ch] * ((pigment[ch] - 1.0) * (1.0 - f) * finish.reflect_metallic + 1.0));
  }
}

// Light passed on after the distance d inside the interior, scaled by its refraction value. At d
// equal to the fade distance, with power 2 and fade colour 0.4, the factor is 0.6 / 2 + 0.4 = 0.7;
// for a positive power it sinks towards 0.4 further on. The fade distance must not be 0, which the
// caller checks.
double refraction_fade(const Interior* interior, double d, int ch) {
  const double r = interior->refraction;
  const double fc = interior->fade_colour[ch];
  if (interior->fade_power >= 1000.0f) return r * kmath::exp(-(1.0 - fc) * d / interior->fade_distance);
  // The ratio is taken positive, so a negative fade distance cannot raise a negative number
  // to a fractional power.
  const double ratio = std::fabs(d / interior->fade_distance);
  return r * ((1.0 - fc) / (1.0 + kmath::pow(ratio, interior->fade_power)) + fc);
}

// Frees what is there first, so it can be called again for a new frame. Entry_Count must be set
// before the levels are allocated. Level 0 becomes current at once, so the lists can be used
// before the first push.
void Init_Shading_Stacks() {
  free_shading_levels();
  Entry_Count = INITIAL_ENTRIES;
  Nested_Count = 0;
  alloc_shading_levels();
  Init_Media_Levels();
  Current_Level = 0;
  set_current_lists();
}

// Current_Level is -1 after the levels are freed, so the last call sets the shared pointers to
// null instead of leaving them on freed memory.
void Free_Shading_Stacks() {
  free_shading_levels();
  Free_Media_Levels();
  Reset_Dispersion();
  Entry_Count = 0;
  Cache_Entries = 0;
  Nested_Count = 0;
  set_current_lists();
}

void Push_Shading_Level() {
  // A trace outside a frame (no stacks yet) gets them here; the frame's end frees them.
  if (Levels == nullptr) {
    Init_Shading_Stacks();
    // Undoes the level that Init_Shading_Stacks selected, so this push lands on level 0.
    Current_Level = -1;
  }
  // Doubling, from 20 to 40 and so on, keeps reallocation rare in deep recursion.
  if (Current_Level + 1 >= Level_Count) grow_weight_stack(Level_Count * 2);
  Current_Level++;
  set_current_lists();
  // The level was perhaps used by an earlier hit at another point, whose shadow results do not
  // hold here.
  for (int i = 0; i < Cache_Entries; i++) Current_Shadow_Cache[i].valid = 0;
}

void Pop_Shading_Level() {
  Current_Level--;
  set_current_lists();
}

// Makes room for n entries and hands back the current lists. Pointers fetched earlier, for this
// level or an outer one, may be stale after a growth, so use only those returned here.
void Grow_Weight_Lists(int n, Texture*** textures, double** weights) {
  if (n > Entry_Count) {
    if (n > 0x3ffffffe) Fatal_Error("Too many entries in texture and weight lists.\n");
    grow_weight_entries(n);
  }
  *textures = Current_Textures;
  *weights = Current_Weights;
}

// A mesh triangle names its texture, or its three vertex textures, by index into the
// mesh's list; -1 stands for the mesh object's own texture.
static int collect_mesh_textures(const Mesh* mesh, const Intersection* hit) {
  // Returns three entries, one per vertex with its weight at the hit point, when the triangle
  // blends textures, and otherwise one entry with weight 1.
  const MeshTriangle* triangle = Mesh_Hit_Triangle(mesh, hit);
  auto texture_of = [mesh](int index) {
    Texture* texture = index < 0 ? mesh->Texture : mesh->Texture_List[index];
    if (texture == nullptr) Fatal_Error("Object has no texture");
    return texture;
  };
  Vector weights;
  if (Mesh_Texture_Weights(weights, hit->IPoint, mesh, triangle)) {
    Texture** textures;
    double* w;
    Grow_Weight_Lists(3, &textures, &w);
    const int indices[3] = {triangle->Texture_Index, triangle->Texture_Index2, triangle->Texture_Index3};
    for (int i = 0; i < 3; i++) {
      textures[i] = texture_of(indices[i]);
      w[i] = weights[i];
    }
    return 3;
  }
  Current_Textures[0] = texture_of(triangle->Texture_Index);
  Current_Weights[0] = 1.0;
  return 1;
}

// Fills the current level's lists and returns the number of entries. Blobs, isoblobs and meshes
// with several textures are asked first; a blob or isoblob that finds none falls through to the
// object's own texture, and an object without one relies on the CSG object in the hit.
int collect_textures(Intersection* hit, double normal_dot) {
  SceneObject* object = hit->Object;
  // normal_dot comes from the normal before it was turned to the ray, so a positive value means
  // the surface was hit from behind.
  const bool back = normal_dot > 0.0 && object->Interior_Texture != nullptr;
  if (object->Flags & MULTITEXTURE_FLAG) {
    if (object->Methods == &Blob_Methods) {
      Texture** textures;
      double* weights;
      const int count = Determine_Blob_Textures(static_cast<const Blob*>(object), hit->IPoint, &textures, &weights);
      // Elements without textures of their own in a blob without one: as for any object
      // without a texture.
      if (count > 0) return count;
    }
    if (object->Methods == &Isoblob_Methods) {
      Texture** textures;
      double* weights;
      const int count =
          Determine_Isoblob_Textures(static_cast<const Isoblob*>(object), hit->IPoint, &textures, &weights);
      if (count > 0) return count;
    }
    if (object->Methods == &Mesh_Methods) return collect_mesh_textures(static_cast<const Mesh*>(object), hit);
  }
  if (object->Texture != nullptr) {
    Current_Textures[0] = back ? object->Interior_Texture : object->Texture;
    Current_Weights[0] = 1.0;
    return 1;
  }
  // Without a texture of its own only a CSG object named by the hit can supply one.
  if (hit->Pointer == nullptr) Fatal_Error("Object has no texture");
  Texture** textures;
  double* weights;
  return Determine_CSG_Textures(static_cast<const CSG*>(hit->Pointer), hit->IPoint, &textures, &weights);
}

// Bends the normal in the layer's own space: the warps of the enclosing textures are applied from
// the outermost inwards, the normal is perturbed, and the warps are undone in reverse order. Any
// other order would leave the result in the wrong space. Without a normal pattern, or with normals
// switched off, the input comes back unchanged.
void layer_normal(Vector& result, const Texture* layer, const Vector& normal, const Vector& point,
                  Intersection* hit) {
  result = normal;
  if (!(Options.QualityFlags & Q_NORMAL) || layer->normal == nullptr) return;
  const bool nested = nested_textures_on();
  if (nested)
    for (int i = 0; i < Nested_Count; i++)
      Warp_Normal(result, result, Nested_Textures[i], 1, Nested_Textures[i]->flags & DONT_SCALE_BUMPS_FLAG);
  Perturb_Normal(result, layer->normal, point, hit);
  if (layer->normal->flags & DONT_SCALE_BUMPS_FLAG) VNormalize(result, result);
  if (nested)
    for (int i = Nested_Count - 1; i >= 0; i--)
      UnWarp_Normal(result, result, Nested_Textures[i], 1, Nested_Textures[i]->flags & DONT_SCALE_BUMPS_FLAG);
}

// Calls itself until it reaches a plain texture. Outside the photon pass colour is the result; in
// the photon pass it is the energy coming in, so it must be set by the caller and is split on the
// way down.
void do_texture_map(Colour& colour, Texture* texture, const Vector& point, const Vector& normal, Ray* ray,
                    double weight, Intersection* hit, int shadow) {
  switch (texture->type) {
    case NO_PATTERN:
      Make_ColourA(colour, 1, 1, 1, 1, 1);
      return;
    case PLAIN_PATTERN:
      if (PhotonPassFlag) photon_texture_layers(colour, texture, point, normal, ray, weight, hit);
      else if (shadow) shadow_texture_filter(colour, texture, point, normal, ray, hit);
      else shade_texture_layers(colour, texture, point, normal, ray, weight, hit);
      return;
    case AVERAGE_PATTERN: {
      push_nested(texture);
      Vector p;
      Warp_Point(p, point, texture, 1);
      if (PhotonPassFlag) photon_average_texture(colour, texture, p, normal, ray, weight, hit);
      else average_texture(colour, texture, p, normal, ray, weight, hit, shadow);
      pop_nested();
      return;
    }
    case BITMAP_PATTERN: {  // a material map: its image chooses the texture
      push_nested(texture);
      Vector p0, p1;
      // p0 is used to look up the map, while p1 is the point handed on to the chosen texture.
      Warp_Point(p0, point, texture, 0);
      Warp_Point(p1, point, texture, 1);
      Texture* chosen = material_map_texture(p0, texture);
      // With no texture chosen, colour stays as the caller set it.
      if (chosen != nullptr) do_texture_map(colour, chosen, p1, normal, ray, weight, hit, shadow);
      pop_nested();
      return;
    }
    case 4:
    case 5:
      Fatal_Error("Bad texture type in do_texture_map()\n");
    default: {
      Vector p0, p1;
      Warp_Point(p0, point, texture, 0);
      const double value = Evaluate_TPat(texture, p0, hit);
      const Blend_Map_Entry* prev = nullptr;
      const Blend_Map_Entry* cur = nullptr;
      // prev and cur are the entries on either side of the value; they are the same entry where no
      // blend is needed.
      Search_Blend_Map(value, texture->blend_map, &prev, &cur);
      push_nested(texture);
      Warp_Point(p1, point, texture, 1);
      if (PhotonPassFlag && prev != cur) {
        // The photon's energy is split between the two textures by the blend.
        const double f = (value - prev->Value) / (cur->Value - prev->Value);
        Colour share = colour;
        for (int ch = pRED; ch <= pBLUE; ch++) share[ch] = static_cast<float>(colour[ch] * f);
        do_texture_map(share, cur->Vals.Texture, p1, normal, ray, weight, hit, shadow);
        share = colour;
        for (int ch = pRED; ch <= pBLUE; ch++) share[ch] = static_cast<float>(colour[ch] * (1.0 - f));
        do_texture_map(share, prev->Vals.Texture, p1, normal, ray, weight, hit, shadow);
        pop_nested();
        return;
      }
      do_texture_map(colour, cur->Vals.Texture, p1, normal, ray, weight, hit, shadow);
      if (prev != cur) {
        // The second texture needs its own colour, since the first result is still in colour. The
        // two are mixed in all five channels, f for cur and 1 - f for prev.
        Colour c2;
        Make_ColourA(c2, 0, 0, 0, 0, 0);
        do_texture_map(c2, prev->Vals.Texture, p1, normal, ray, weight, hit, shadow);
        const double f = (value - prev->Value) / (cur->Value - prev->Value);
        for (int ch = 0; ch < 5; ch++) colour[ch] = static_cast<float>(colour[ch] * f + c2[ch] * (1.0 - f));
      }
      pop_nested();
      return;
    }
  }
}

// On an ordinary ray the light found is added to colour, which therefore has to be set by the
// caller. In the photon pass colour gives the photon's energy and is split among the textures. The
// hit's normals, and uv where needed, are filled in before any texture is evaluated, because
// patterns and lighting receive the hit.
void Shade_Intersection(Intersection* hit, Colour& colour, Ray* ray, double weight) {
  Photon_Gather_Reuse = 0;
  SceneObject* object = hit->Object;
  if (!PhotonPassFlag && CurrentTimeStep == 0 && object->Time_Step != 0) CurrentTimeStep = object->Time_Step;
  Total_Depth += hit->Depth;
  Vector point = hit->IPoint;

  // Must come before collect_textures, which would otherwise overwrite the lists of the hit that
  // traced this ray.
  Push_Shading_Level();

  Vector normal;
  object->Methods->Normal(normal, object, hit);
  // d keeps the sign from before the flip, because collect_textures needs it to choose the
  // interior texture.
  const double d = VDot(normal, ray->Direction);
  if (d > 0.0) VScaleEq(normal, -1.0);
  hit->INormal = normal;
  hit->PNormal = normal;

  // Post-processing may want uv for objects not mapped by it; only for uv-mapped objects does it
  // replace the point at which textures are evaluated.
  if ((object->Flags & UV_FLAG) || (Options.PostProcessNeeds & POST_UV_FIELD)) {
    UV_Vector uv;
    object->Methods->UVCoord(uv, object, hit);
    hit->Iuv = uv;
    if (object->Flags & UV_FLAG) Make_Vector(point, uv[U], uv[V], 0.0);
  }

  const int count = collect_textures(hit, d);
  // Deeper hits push and pop above this level, so the index stays right although the arrays may be
  // moved.
  const int level = Current_Level;
  // The photon's energy before its textures take their shares.
  const Colour photon = colour;
  for (int i = 0; i < count; i++) {
    // Deeper shading may move the lists: read them through the level each time.
    const double w = Levels[level].weights[i];
    if (w < BLACK_LEVEL) continue;
    Colour layer;
    Make_ColourA(layer, 0, 0, 0, 0, 1);
    // A photon's texture takes its share of the photon's energy.
    if (PhotonPassFlag)
      for (int ch = pRED; ch <= pBLUE; ch++) layer[ch] = static_cast<float>(photon[ch] * w);
    do_texture_map(layer, Levels[level].textures[i], point, normal, ray, weight, hit, 0);
    if (!PhotonPassFlag)
      for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] += static_cast<float>(layer[ch] * w);
    // Multiplied rather than added, so one texture that lets nothing through is enough to make the
    // hit opaque.
    colour[pTRANSM] *= layer[pTRANSM];
  }

  Pop_Shading_Level();
  Total_Depth -= hit->Depth;
  // The hit's shared photon gather ends with it: the shading of the hit that traced this ray
  // gathers again.
  Photon_Gather_Reuse = 0;
}
