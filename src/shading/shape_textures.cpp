#include "shading/shape_textures.h"

#include <cmath>

#include "core/messages.h"
#include "core/objects.h"
#include "functions/isoblob.h"
#include "shading/shading.h"
#include "shading/texture.h"
#include "shapes/blob.h"
#include "shapes/csg.h"
#include "shapes/mesh.h"

namespace {

// The textures of a blob's or isoblob's elements around a point, in the current shading
// lists: each element with a field there adds its strength to its texture's weight (the
// object's texture for an element without one; nothing when neither has one).
struct ElementTextures {
  Texture* const* element_textures;
  Texture* object_texture;
  Texture** list;
  double* weights;
  int count;
};

void add_element_texture(void* context, int element, double field) {
  auto& t = *static_cast<ElementTextures*>(context);
  const double x = std::fabs(field);
  if (!(x > 0.0)) return;
  Texture* texture = t.element_textures[element];
  if (texture == nullptr) texture = t.object_texture;
  if (texture == nullptr) return;
  for (int i = 0; i < t.count; i++)
    if (t.list[i] == texture) {
      t.weights[i] += x;
      return;
    }
  t.list[t.count] = texture;
  t.weights[t.count] = x;
  t.count++;
}

// Normalises the weights to sum 1; returns their number.
int normalised_count(const ElementTextures& t) {
  double sum = 0.0;
  for (int i = 0; i < t.count; i++) sum += t.weights[i];
  if (sum > 0.0)
    for (int i = 0; i < t.count; i++) t.weights[i] /= sum;
  return t.count;
}

// Walks the components of a CSG object that contain point, in list order, descending into
// compound children (but not into motion-blur containers, whose copies are one object), and
// hands each textured one to visit.
template <typename Visit>
void walk_textured_components(const CompoundObject* compound, const Vector& point, Visit&& visit) {
  for (SceneObject* child = compound->Children; child != nullptr; child = child->Sibling) {
    if (!Inside_Object(point, child)) continue;
    if (!(child->Type & COMPOUND_OBJECT)) {
      if (child->Texture != nullptr) visit(child->Texture);
    } else if (!(child->Type & MOTION_BLUR_OBJECT)) {
      walk_textured_components(static_cast<const CompoundObject*>(child), point, visit);
    }
  }
}

}  // namespace

int Determine_Blob_Textures(const Blob* blob, const Vector& point, Texture*** textures, double** weights) {
  Grow_Weight_Lists(blob->Data->Count, textures, weights);
  ElementTextures t{blob->Element_Textures, blob->Texture, *textures, *weights, 0};
  Visit_Blob_Fields(blob, point, add_element_texture, &t);
  return normalised_count(t);
}

int Determine_Isoblob_Textures(const Isoblob* isoblob, const Vector& point, Texture*** textures, double** weights) {
  Grow_Weight_Lists(isoblob->data->count, textures, weights);
  ElementTextures t{isoblob->element_textures, isoblob->Texture, *textures, *weights, 0};
  Visit_Isoblob_Fields(isoblob, point, add_element_texture, &t);
  return normalised_count(t);
}

int Determine_CSG_Textures(const CSG* csg, const Vector& point, Texture*** textures, double** weights) {
  int count = 0;
  walk_textured_components(csg, point, [&count](Texture*) { count++; });
  if (count == 0) Fatal_Error("No textures in multi-texture CSG object.");
  Grow_Weight_Lists(count, textures, weights);
  int i = 0;
  walk_textured_components(csg, point, [&](Texture* texture) {
    (*textures)[i] = texture;
    (*weights)[i] = 1.0 / count;
    i++;
  });
  return count;
}

void Test_Blob_Opacity(Blob* blob) {
  if (blob->Texture == nullptr || Test_Opacity(blob->Texture)) blob->Flags |= OPAQUE_FLAG;
  if (!(blob->Flags & MULTITEXTURE_FLAG) || blob->Element_Textures == nullptr) return;
  for (int i = 0; i < blob->Data->Count; i++) {
    const Texture* t = blob->Element_Textures[i];
    if (t != nullptr && !Test_Opacity(t)) blob->Flags &= ~OPAQUE_FLAG;
  }
}

void Test_Mesh_Opacity(Mesh* mesh) {
  if (mesh->Texture == nullptr || Test_Opacity(mesh->Texture)) mesh->Flags |= OPAQUE_FLAG;
  if (!(mesh->Flags & MULTITEXTURE_FLAG)) return;
  for (int i = 0; i < mesh->Texture_Count; i++)
    if (!Test_Opacity(mesh->Texture_List[i])) mesh->Flags &= ~OPAQUE_FLAG;
}
