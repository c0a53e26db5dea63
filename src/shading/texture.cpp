/*
 * Handles the life of texture lists and finishes, and the passes made over them once a scene is
 * read: posting, the opacity test and transforms. Each walk follows Next_Layer through one list
 * and, apart from transforming, recurses into the material chains. The two links differ: next
 * joins the layers of one surface, while next_material joins the separate lists of a material map.
 * Only the first layer's reference count decides when a list is freed, so sharing and destroying
 * must both go through the head of the list.
 */
#include "shading/texture.h"

#include "core/blend_map.h"
#include "core/memory.h"
#include "core/messages.h"
#include "image/image_reader.h"
#include "shading/normal.h"
#include "shading/pigment.h"

namespace {

// Copies each texture of a material chain and links the copies in the same order.
Texture* copy_texture_chain(Texture* first) {
  Texture* head = nullptr;
  Texture* last = nullptr;
  // Each t may head several layers, which Copy_Textures copies together. It clears next_material
  // in the copy, so the chain is relinked here.
  for (Texture* t = first; t != nullptr; t = t->next_material) {
    Texture* c = Copy_Textures(t);
    if (last == nullptr) head = c;
    else last->next_material = c;
    last = c;
  }
  return head;
}

void post_blend_map_textures(Texture* layer) {
  Blend_Map* map = layer->blend_map;
  if (map == nullptr) return;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    Texture* t = map->Blend_Map_Entries[i].Vals.Texture;
    if (t == nullptr) continue;
    // The flag must be set before posting: Post_Textures hands it to the entry's normals and,
    // through nested maps, further down.
    t->flags |= (layer->flags & DONT_SCALE_BUMPS_FLAG);
    Post_Textures(t);
  }
}

// An image-map pigment lets light through outside a `once` image, where its palette
// filters or transmits, where its alpha rows do, or by its all-pixel filter and transmit.
bool image_lets_light_through(const Image* image) {
  if (image == nullptr) return false;
  if (image->once) return true;
  if (image->filter_all != 0.0 || image->transmit_all != 0.0) return true;
  // With a palette, the palette alone decides and the alpha rows are not looked at.
  if (image->palette != nullptr) {
    for (int i = 0; i < image->colours; i++)
      if (image->palette[i].Filter != 0 || image->palette[i].Transmit != 0) return true;
    return false;
  }
  for (int y = 0; image->rows != nullptr && y < image->iheight; y++) {
    const unsigned char* alpha = image->rows[4 * y + 3];
    if (alpha == nullptr) continue;
    for (int x = 0; x < image->iwidth; x++)
      if (alpha[x] != 0) return true;
  }
  return false;
}

}  // namespace

Texture* Create_Texture() {
  Texture* t = MEM_NEW(Texture, "texture");
  Init_TPat_Fields(t);
  t->type = PLAIN_PATTERN;
  return t;
}

// Adds a holder and returns the same list. Each share must be matched by one Destroy_Textures;
// null passes through uncounted.
Texture* Share_Texture(Texture* texture) {
  if (texture != nullptr) texture->references++;
  return texture;
}

Texture* Copy_Textures(Texture* textures) {
  Texture* head = nullptr;
  Texture* last = nullptr;
  for (Texture* layer = textures; layer != nullptr; layer = Next_Layer(layer)) {
    Texture* c = MEM_NEW(Texture, "texture");
    Copy_TPat(c, layer);
    c->references = 1;
    c->next = nullptr;
    c->next_material = nullptr;
    // Copy_TPat works on the whole source layer, so the owned pointers are cleared here and
    // refilled with copies only for the kinds that use them. A copy that kept the source's
    // pointers would lead to a double free.
    c->pigment = nullptr;
    c->normal = nullptr;
    c->finish = nullptr;
    c->materials = nullptr;
    c->material_count = 0;
    if (layer->type == PLAIN_PATTERN) {
      c->pigment = Copy_Pigment(layer->pigment);
      c->normal = Copy_Tnormal(layer->normal);
      c->finish = Copy_Finish(layer->finish);
    } else if (layer->type == BITMAP_PATTERN) {
      c->materials = copy_texture_chain(layer->materials);
      c->material_count = layer->material_count;
    }
    if (last == nullptr) head = c;
    else last->next = c;
    last = c;
  }
  return head;
}

void Destroy_Textures(Texture* textures) {
  if (textures == nullptr) return;
  // While other holders remain, only the count drops. The last holder frees every layer, whatever
  // the counts of the later layers say.
  if (--textures->references > 0) return;
  Texture* layer = textures;
  while (layer != nullptr) {
    Texture* following = Next_Layer(layer);
    // Takes materials off one at a time, clearing their link, so that the recursive call frees one
    // list and does not run down the rest of the chain.
    while (layer->next_material != nullptr) {
      Texture* material = layer->next_material;
      layer->next_material = material->next_material;
      material->next_material = nullptr;
      Destroy_Textures(material);
    }
    // Releases what the pattern part holds, but not the layer's own memory, whose type and
    // pointers are still read below.
    Destroy_TPat(layer);
    if (layer->type == PLAIN_PATTERN) {
      Destroy_Pigment(layer->pigment);
      Destroy_Tnormal(layer->normal);
      Destroy_Finish(layer->finish);
    } else if (layer->type == BITMAP_PATTERN) {
      // The chain hangs off the first material: detach and release each in turn.
      Texture* material = layer->materials;
      while (material != nullptr) {
        Texture* after = material->next_material;
        // Without this, destroying the material would also free its successors and leave `after`
        // dangling.
        material->next_material = nullptr;
        Destroy_Textures(material);
        material = after;
      }
    }
    MEM_FREE(layer);
    layer = following;
  }
}

void Post_Textures(Texture* textures) {
  for (Texture* layer = textures; layer != nullptr; layer = Next_Layer(layer)) {
    if (layer->flags & POST_DONE) continue;
    if (layer->type == PLAIN_PATTERN) {
      // The layer's flag has to reach the normal before Post_Tnormal runs.
      if (layer->normal != nullptr) Tnormal_Add_Flags(layer->normal, layer->flags & DONT_SCALE_BUMPS_FLAG);
      if (layer->pigment == nullptr) Fatal_Error("Missing pigment");
      Post_Pigment(layer->pigment);
      Post_Tnormal(layer->normal);
    } else if (layer->type == BITMAP_PATTERN) {
      for (Texture* m = layer->materials; m != nullptr; m = m->next_material) Post_Textures(m);
    }
    if (layer->blend_map != nullptr) post_blend_map_textures(layer);
    else if (layer->type == AVERAGE_PATTERN) Fatal_Error("No texture map in averaged texture.");
  }
}

// Returns 1 at the first layer that blocks all light, since one such layer is enough for the whole
// stack. A null list gives 0, and so does one made only of averaged or patterned layers, which are
// not examined.
int Test_Opacity(const Texture* textures) {
  for (const Texture* layer = textures; layer != nullptr; layer = Next_Layer(layer)) {
    if (layer->type == PLAIN_PATTERN) {
      const Pigment* pigment = layer->pigment;
      if (pigment != nullptr && pigment->type == BITMAP_PATTERN && image_lets_light_through(pigment->Vals.image))
        continue;
      if (pigment != nullptr && !(pigment->flags & HAS_FILTER)) return 1;
    } else if (layer->type == BITMAP_PATTERN) {
      // Outside a `once` image this layer covers nothing, so it cannot make the list opaque,
      // whatever its materials are.
      if (layer->Vals.image != nullptr && layer->Vals.image->once) continue;
      bool all_opaque = true;
      // One material that lets light through is enough to disqualify the layer.
      for (const Texture* m = layer->materials; m != nullptr; m = m->next_material)
        if (!Test_Opacity(m)) all_opaque = false;
      if (all_opaque) return 1;
    }
  }
  return 0;
}

void Transform_Textures(Texture* textures, const Transform* transform) {
  for (Texture* layer = textures; layer != nullptr; layer = Next_Layer(layer)) {
    // A plain layer's patterns live in its pigment and normal, so those are transformed. Other
    // layers have a pattern of their own, and this walk does not descend into their materials or
    // map entries.
    if (layer->type == PLAIN_PATTERN) {
      Transform_TPat(layer->pigment, transform);
      Transform_Tnormal(layer->normal, transform);
    } else {
      Transform_TPat(layer, transform);
    }
  }
}

namespace {
Finish default_finish() {
  Finish finish{};
  Finish* f = &finish;
  f->diffuse = 0.6f;
  f->brilliance = 1.0f;
  f->specular = 0.0f;
  // Stored as a reciprocal: a roughness of 0.05 becomes 20.
  f->roughness = 1.0f / 0.05f;
  f->phong = 0.0f;
  f->phong_size = 40.0f;
  f->irid = 0.0f;
  f->irid_thickness = 0.0f;
  f->irid_turbulence = 0.0f;
  f->caustics = -1.0f;
  f->ior = -1.0f;
  f->dispersion = 1.0f;
  f->refraction = 1.0f;
  f->reflection_exponent = 1.0f;
  f->disp_nelems = 0;  // nothing reads the finish's copy; the interior's count rules
  f->crand = 0.0f;
  f->metallic = 0.0f;
  for (int i = 0; i < 3; i++) {
    f->ambient[i] = 0.1f;
    f->reflection_max[i] = 0.0f;
    f->reflection_min[i] = 0.0f;
  }
  f->reflection_falloff = 1.0f;
  f->reflection_blur = 0.0f;
  f->reflection_samples = 1;
  f->reflection_type = 0;
  f->reflect_metallic = 0.0f;
  f->conserve_energy = 0;
  f->blinn = 0.0f;
  f->facets = 0.2f;
  return finish;
}
}  // namespace

// Filled in during static initialisation, so a static object in another source file that reads it
// earlier may find zeros.
const Finish Default_Finish = default_finish();

Finish* Create_Finish() {
  Finish* f = MEM_NEW(Finish, "finish");
  *f = Default_Finish;
  return f;
}

// A null finish stays null rather than becoming a default one. A flat copy is enough because
// Finish holds only numbers.
Finish* Copy_Finish(const Finish* finish) {
  if (finish == nullptr) return nullptr;
  Finish* f = MEM_NEW(Finish, "finish");
  *f = *finish;
  return f;
}

void Destroy_Finish(Finish* finish) {
  if (finish != nullptr) MEM_FREE(finish);
}
