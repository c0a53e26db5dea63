/*
 * Creates, copies, shares and frees interiors and the materials that bundle them with textures. An
 * interior counts its holders: creating or copying starts at one, Share_Interior adds one, and
 * Destroy_Interior drops one and frees the interior with its media at the last.
 */
#include "shading/interior.h"

#include "core/memory.h"
#include "shading/media.h"
#include "shading/texture.h"

Interior* Create_Interior() {
  Interior* i = MEM_NEW(Interior, "interior");
  i->users = 1;
  i->hollow = 0;
  i->ior = 0.0f;
  i->dispersion = 1.0f;
  i->disp_nelems = 1;
  i->caustics = 0.0f;
  i->refraction = 1.0f;
  i->fade_distance = 0.0f;
  i->fade_power = 0.0f;
  Make_ColourA(i->fade_colour, 0, 0, 0, 0, 0);
  i->media = nullptr;
  return i;
}

Interior* Copy_Interior(const Interior* interior) {
  if (interior == nullptr) return nullptr;
  Interior* i = MEM_NEW(Interior, "interior");
  *i = *interior;
  i->users = 1;
  i->media = Copy_Media(interior->media);
  return i;
}

Interior* Share_Interior(Interior* interior) {
  if (interior != nullptr) interior->users++;
  return interior;
}

void Destroy_Interior(Interior* interior) {
  if (interior == nullptr) return;
  if (--interior->users > 0) return;
  Destroy_Media(interior->media);
  MEM_FREE(interior);
}

// Only the media depend on position, and every holder of a shared interior sees them move.
void Transform_Interior(Interior* interior, const Transform* transform) {
  if (interior == nullptr || interior->media == nullptr) return;
  Transform_Media(interior->media, transform);
}

int Interior_Is_Hollow(const Interior* interior) { return interior != nullptr && interior->hollow != 0; }

Material* Create_Material() { return MEM_NEW(Material, "material"); }

Material* Copy_Material(const Material* material) {
  if (material == nullptr) return nullptr;
  Material* m = Create_Material();
  m->texture = Copy_Textures(material->texture);
  m->interior_texture = Copy_Textures(material->interior_texture);
  // The interior is duplicated, not shared, so changing the copy leaves the original material
  // alone.
  m->interior = Copy_Interior(material->interior);
  return m;
}

void Destroy_Material(Material* material) {
  if (material == nullptr) return;
  Destroy_Textures(material->texture);
  Destroy_Textures(material->interior_texture);
  Destroy_Interior(material->interior);
  MEM_FREE(material);
}
