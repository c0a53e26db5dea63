#pragma once
// The texture that frames placed in memory give their objects: an opaque white pigment lit
// only by the full ambient term, so every hit shades exactly (1, 1, 1) whatever the lights.
// The engine stops on an object without any texture, so such a frame must give one.
#include "core/colour.h"
#include "shading/pigment.h"
#include "shading/texture.h"

inline Texture* White_Texture() {
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->pigment->type = PLAIN_PATTERN;
  Make_ColourA(t->pigment->colour, 1, 1, 1, 0, 0);
  t->finish = Create_Finish();
  for (float& a : t->finish->ambient) a = 1.0f;
  t->finish->diffuse = 0.0f;
  Post_Textures(t);
  return t;
}

#include "core/objects.h"

// Gives every object of the list without a texture, and every child of its compound
// objects, the white texture.
inline void Give_White_Textures(SceneObject* list) {
  for (SceneObject* o = list; o != nullptr; o = o->Sibling) {
    if (o->Type & COMPOUND_OBJECT) Give_White_Textures(static_cast<CompoundObject*>(o)->Children);
    if (o->Texture == nullptr && !(o->Type & (COMPOUND_OBJECT | LIGHT_SOURCE_OBJECT))) o->Texture = White_Texture();
  }
}
