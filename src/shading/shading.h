#pragma once
// The colour of a hit: the ray-facing normal, the textures that apply there with their
// weights, the walk of each texture by its kind, and the layer shader.  Also the shading
// level stacks: per recursion level a texture list, a weight list and a shadow cache.
#include "core/colour.h"
#include "core/vector.h"
#include "shading/shading_stacks.h"
#include "shading/trace_services.h"

struct Finish;
struct Interior;
struct Intersection;
struct Ray;
struct Texture;

// The filtered colour of one light at this level, once its shadow test has run.
struct ShadowCacheEntry {
  int valid;
  Colour colour;
};

struct ShadingLevel {
  Texture** textures;
  double* weights;
  ShadowCacheEntry* shadow_cache;  // one per light of the frame, at least one
};

// The lists of the current level (what the component texture collectors fill).
extern Texture** Current_Textures;
extern double* Current_Weights;
extern ShadowCacheEntry* Current_Shadow_Cache;

// A new level above the current one (shadow cache cleared) and its release.
void Push_Shading_Level();
void Pop_Shading_Level();
// Room for n entries in every level's lists; the current lists are written back.
void Grow_Weight_Lists(int n, Texture*** textures, double** weights);

// Fills the current level's lists with the textures at the hit; returns their number
// (0 for an object placed without any texture, which is shaded plain white).
// normal_dot is the raw normal's dot product with the ray direction (before facing).
int collect_textures(Intersection* hit, double normal_dot);
// The colour of one texture at the point; shadow is 1 on a shadow ray.
void do_texture_map(Colour& colour, Texture* texture, const Vector& point, const Vector& normal, Ray* ray,
                    double weight, Intersection* hit, int shadow);
// The layer normal of one plain layer: the raw normal perturbed by the layer's normal
// pattern (carried through the warps of the nested textures being walked).
void layer_normal(Vector& result, const Texture* layer, const Vector& normal, const Vector& point,
                  Intersection* hit);

// What the layer walk keeps of each layer for the reflection step after it.
struct LayerReflection {
  double exponent;
  double weight;  // the weight of its reflected ray
  double blur;
  int samples;
  Colour colour;
};
// The reflection of one layer seen along the ray with layer normal n: its finish's values
// and reflection colour (tinted by the pigment where the finish is metallic); weight is the
// layer's share of the ray's weight, scaled by the strongest reflected channel.
void layer_reflection(LayerReflection& r, const Finish& finish, const Colour& pigment, const Vector& n,
                      const Ray* ray, const Interior* interior, double weight);
inline bool Any_Light(const Colour& c) { return c[pRED] != 0.0f || c[pGREEN] != 0.0f || c[pBLUE] != 0.0f; }

// The interior's fade of light that travelled depth d inside it (channel ch), times its
// refraction amount.
double refraction_fade(const Interior* interior, double d, int ch);

// Photon flags of the object being shaded, read by the shadow filter.
extern int PhotonReceiverFlags;
