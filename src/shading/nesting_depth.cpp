/*
 * Measures nesting by walking whatever a value holds and keeping the larger depth at every branch.
 * Pigments, normals, textures, interiors and objects call one another, because a pattern can hold
 * an object and an object holds textures. Two kinds of step add depth: Pattern_Level raises both
 * counts, while an object raises only the levels. Blend maps and measured objects bring stored
 * numbers, which end the walk there, so contents have to be measured before whatever holds them.
 */
#include "shading/nesting_depth.h"

#include <algorithm>

#include "core/blend_map.h"
#include "core/objects.h"
#include "shading/blob_pattern.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/media.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/warp.h"
#include "shapes/blob.h"
#include "shapes/mesh.h"

namespace {

// The pigments displace warps hold, each a pattern level of its own.
Nesting_Depth warps_nesting(const Warp* warps) {
  // Starts at zero for both counts, which is also the answer for a null list.
  Nesting_Depth n;
  for (const Warp* w = warps; w != nullptr; w = w->next)
    if (w->kind == DISPLACE_WARP && w->Vals.Displace.pigment != nullptr)
      n = Deeper(n, Pattern_Level(Pigment_Nesting(w->Vals.Displace.pigment)));
  return n;
}

// The pigments of a blob pattern's components (a pattern level each) and its blob objects.
Nesting_Depth blob_components_nesting(const BlobPatternComponent* first) {
  Nesting_Depth n;
  for (const BlobPatternComponent* c = first; c != nullptr; c = c->next) {
    // The component's pigment sits inside a pattern and so gains a pattern level; its blob is an
    // object and already counts itself.
    if (c->pigment != nullptr) n = Deeper(n, Pattern_Level(Pigment_Nesting(c->pigment)));
    if (c->blob != nullptr) n = Deeper(n, Object_Nesting(c->blob));
  }
  return n;
}

// What a pattern record holds: its map (measured when it was made), the object of an object
// or proximity pattern, the pigment of a pigment_pattern, the components of a blob pattern,
// the pigments of its displace warps.
Nesting_Depth pattern_nesting(const TPATTERN* tpat) {
  Nesting_Depth n = warps_nesting(tpat->warps);
  // The stored numbers already include the map's own pattern level, as Map_Nesting adds it, so
  // adding another here would count it twice.
  if (const Blend_Map* map = tpat->blend_map) n = Deeper(n, {map->Nesting_Levels, map->Nesting_Patterns});
  switch (tpat->type) {
    case OBJECT_PATTERN: n = Deeper(n, Object_Nesting(tpat->Vals.Object)); break;
    case PROXIMITY_PATTERN: n = Deeper(n, Object_Nesting(tpat->Vals.Proximity.Object)); break;
    case PIGMENT_PATTERN:
      if (tpat->Vals.Pigment != nullptr) n = Deeper(n, Pattern_Level(Pigment_Nesting(tpat->Vals.Pigment)));
      break;
    case BLOB_PATTERN:
    case BLOB_PIGMENT_PATTERN: n = Deeper(n, blob_components_nesting(tpat->Vals.Blob.blob_dat)); break;
    default: break;
  }
  return n;
}

// Siblings lie side by side, so a longer list is no deeper than its deepest member.
Nesting_Depth object_list_nesting(const SceneObject* first) {
  Nesting_Depth n;
  for (const SceneObject* o = first; o != nullptr; o = o->Sibling) n = Deeper(n, Object_Nesting(o));
  return n;
}

}  // namespace

// The two counts are compared separately and may come from different branches: {5, 1} and {2, 2}
// give {5, 2}.
Nesting_Depth Deeper(const Nesting_Depth& a, const Nesting_Depth& b) {
  return {std::max(a.levels, b.levels), std::max(a.patterns, b.patterns)};
}

Nesting_Depth Pattern_Level(const Nesting_Depth& inside) { return {inside.levels + 1, inside.patterns + 1}; }

Nesting_Depth Pigment_Nesting(const Pigment* pigment) {
  Nesting_Depth n;
  // Layers of one pigment don't nest in each other, so the chain adds no level.
  for (const TPATTERN* layer = pigment; layer != nullptr; layer = layer->next) n = Deeper(n, pattern_nesting(layer));
  return n;
}

Nesting_Depth Tnormal_Nesting(const Tnormal* tnormal) { return tnormal != nullptr ? pattern_nesting(tnormal) : Nesting_Depth{}; }

Nesting_Depth Texture_Nesting(const Texture* textures) {
  Nesting_Depth n;
  for (const Texture* layer = textures; layer != nullptr; layer = Next_Layer(layer)) {
    if (layer->type == PLAIN_PATTERN) {
      n = Deeper(n, Deeper(Pigment_Nesting(layer->pigment), Tnormal_Nesting(layer->normal)));
      n = Deeper(n, warps_nesting(layer->warps));
    } else if (layer->type == BITMAP_PATTERN) {
      // Materials are alternatives under one bitmap: the deepest of them counts, with a single
      // pattern level above it.
      Nesting_Depth materials;
      for (const Texture* m = layer->materials; m != nullptr; m = m->next_material)
        materials = Deeper(materials, Texture_Nesting(m));
      n = Deeper(n, Deeper(Pattern_Level(materials), warps_nesting(layer->warps)));
    } else {
      n = Deeper(n, pattern_nesting(layer));
    }
  }
  return n;
}

// A density is measured like a pigment list, and the interior adds no level of its own. A null
// interior has zero depth.
Nesting_Depth Interior_Nesting(const Interior* interior) {
  Nesting_Depth n;
  if (interior == nullptr) return n;
  for (const Media* m = interior->media; m != nullptr; m = m->next) n = Deeper(n, Pigment_Nesting(m->density));
  return n;
}

namespace {

// An object's own textures, interior and shape parts, itself counted.
Nesting_Depth own_nesting(const SceneObject* object) {
  Nesting_Depth n = Deeper(Texture_Nesting(object->Texture), Texture_Nesting(object->Interior_Texture));
  n = Deeper(n, Interior_Nesting(object->Interior));
  // The method table tells the real type of the object, so it must be compared before the cast.
  if (object->Methods == &Blob_Methods) {
    const auto* blob = static_cast<const Blob*>(object);
    if (blob->Element_Textures != nullptr && blob->Data != nullptr)
      for (int i = 0; i < blob->Data->Count; i++) n = Deeper(n, Texture_Nesting(blob->Element_Textures[i]));
  } else if (object->Methods == &Mesh_Methods) {
    const auto* mesh = static_cast<const Mesh*>(object);
    for (int i = 0; mesh->Texture_List != nullptr && i < mesh->Texture_Count; i++)
      n = Deeper(n, Texture_Nesting(mesh->Texture_List[i]));
  }
  // The object adds a level but no pattern: a texture of depth {1, 1} makes its object {2, 1}.
  return {n.levels + 1, n.patterns};
}

Nesting_Depth worked_out(const SceneObject* object) {
  Nesting_Depth inside = object_list_nesting(object->Bound);
  // Clip and Bound may point to the same list; walking it twice would cost time and give the same
  // depth.
  if (object->Clip != object->Bound) inside = Deeper(inside, object_list_nesting(object->Clip));
  if (object->Type & COMPOUND_OBJECT)
    inside = Deeper(inside, object_list_nesting(static_cast<const CompoundObject*>(object)->Children));
  if (object->Type & LIGHT_SOURCE_OBJECT)
    inside = Deeper(inside, Object_Nesting(static_cast<const LightSource*>(object)->Projected_Through_Object));
  // The object's own level stands above the objects inside it.
  return Deeper(own_nesting(object), {inside.levels + 1, inside.patterns});
}

}  // namespace

// An object counts at least itself, so a stored level of 0 can only mean that it has not been
// measured. Once it is measured, later changes to its contents don't show here until
// Measure_Object_Nesting runs again.
Nesting_Depth Object_Nesting(const SceneObject* object) {
  if (object == nullptr) return {};
  if (object->Nesting_Levels > 0) return {object->Nesting_Levels, object->Nesting_Patterns};
  return worked_out(object);
}

Nesting_Depth Measure_Object_Nesting(SceneObject* object) {
  if (object == nullptr) return {};
  // Goes past the object's own stored numbers but takes those of the objects inside it, so a
  // change deep down has to be measured from the inside outward.
  const Nesting_Depth n = worked_out(object);
  // Past the limits the scene stops anyway; the kept numbers only need to stay positive.
  object->Nesting_Levels = static_cast<int16_t>(n.levels < 32767 ? n.levels : 32767);
  // Without the limit a count of 40000 would wrap to -25536 in 16 bits. The caller still receives
  // the full count.
  object->Nesting_Patterns = static_cast<int16_t>(n.patterns < 32767 ? n.patterns : 32767);
  return n;
}

// Entries of depth {1, 1} and {0, 0} in a pigment map give {2, 2}. All entries share the map's
// type, so a map of colours or slopes is settled at its first entry.
Nesting_Depth Map_Nesting(const Blend_Map* map) {
  Nesting_Depth n;
  if (map == nullptr || map->Blend_Map_Entries == nullptr) return n;
  const Blend_Map_Entry* e = map->Blend_Map_Entries;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    switch (map->Type) {
      case PIGMENT_TYPE:
      case DENSITY_TYPE: n = Deeper(n, Pigment_Nesting(e[i].Vals.Pigment)); break;
      case NORMAL_TYPE: n = Deeper(n, Tnormal_Nesting(e[i].Vals.Tnormal)); break;
      case TEXTURE_TYPE: n = Deeper(n, Texture_Nesting(e[i].Vals.Texture)); break;
      default: return {};  // colours and slopes hold nothing
    }
  }
  return Pattern_Level(n);
}
