#pragma once
// Textures and finishes: what an object wears.  A texture is a list of layers, each a plain
// layer (pigment, normal, finish), an averaged or patterned layer whose map holds further
// textures, or a material map.  Texture lists are reference-counted through their first
// layer; finishes belong to exactly one layer.
#include <cstdint>

#include "shading/pattern.h"

struct Pigment;
struct Tnormal;
struct Transform;

struct Finish {
  float diffuse;
  float brilliance;
  float specular;
  float roughness;  // the reciprocal of the roughness given (0 stays 0)
  float phong;
  float phong_size;
  float irid;
  float irid_thickness;
  float irid_turbulence;
  float caustics;    // older form of the interior's caustics; -1 when not given
  float ior;         // older form of the interior's ior; -1 when not given
  float dispersion;  // older form of the interior's dispersion
  float refraction;
  float reflection_exponent;  // the reciprocal of the exponent given
  int disp_nelems;
  float crand;
  float metallic;
  float ambient[3];
  float reflection_max[3];
  float reflection_min[3];
  float reflection_falloff;
  float reflection_blur;
  int reflection_samples;
  int reflection_type;
  float reflect_metallic;
  int conserve_energy;
  float blinn;
  float facets;
};

// Texture kinds beyond the pattern kinds: a plain layer is PLAIN_PATTERN, an averaged one
// AVERAGE_PATTERN, a material map BITMAP_PATTERN; the patterned layers use the evaluated
// pattern kinds.
struct Texture : TPATTERN {  // TPATTERN::next links the layers of one list
  Texture* next_material;
  Pigment* pigment;
  Tnormal* normal;
  ::Finish* finish;
  Texture* materials;
  int material_count;
};

inline Texture* Next_Layer(const Texture* t) { return static_cast<Texture*>(t->next); }

Texture* Create_Texture();
Texture* Share_Texture(Texture* texture);
// A copy of the list, its own and not marked for copying on write.
Texture* Copy_Textures(Texture* textures);
// Before a holder changes the list in *slot in place: a list marked for copying on write is
// replaced by the holder's own copy.
void Own_Textures(Texture** slot);
void Destroy_Textures(Texture* textures);
void Post_Textures(Texture* textures);
int Test_Opacity(const Texture* textures);
void Transform_Textures(Texture* textures, const Transform* transform);

// The values a new finish has (also what a layer without a finish is lit with).
extern const Finish Default_Finish;
Finish* Create_Finish();
Finish* Copy_Finish(const Finish* finish);
void Destroy_Finish(Finish* finish);
