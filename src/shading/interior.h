#pragma once
// The inside of a solid object (index of refraction, dispersion, caustics, fading of light
// travelling through it, its media) and materials, which bundle a texture, an interior
// texture and an interior.
#include "core/colour.h"

struct Media;
struct Texture;
struct Transform;

struct Interior {
  int users;
  int hollow;
  float ior;  // 0: not given
  float dispersion;
  int disp_nelems;
  float caustics;  // the scene value times 45
  float refraction;
  float fade_distance;
  float fade_power;
  Colour fade_colour;
  Media* media;  // owned
};

struct Material {
  Texture* texture;
  Texture* interior_texture;
  ::Interior* interior;
};

Interior* Create_Interior();
Interior* Copy_Interior(const Interior* interior);
// One more holder; null stays null.
Interior* Share_Interior(Interior* interior);
void Destroy_Interior(Interior* interior);
void Transform_Interior(Interior* interior, const Transform* transform);
int Interior_Is_Hollow(const Interior* interior);

Material* Create_Material();
Material* Copy_Material(const Material* material);
void Destroy_Material(Material* material);
