/*
 * Creates, shares, frees and searches value-keyed tables. A new map has one user and no entries;
 * the call that drops its last user frees the payloads that Type selects, through Shading_Hooks,
 * before the array and header. The search needs entries in ascending Value order.
 */
#include "core/blend_map.h"

#include "core/hooks.h"
#include "core/memory.h"

Blend_Map_Entry* Create_Blend_Map_Entries(int count) {
  return MEM_NEW_ARRAY(Blend_Map_Entry, static_cast<size_t>(count), "blend map entry");
}

Blend_Map* Create_Blend_Map() {
  Blend_Map* map = MEM_NEW(Blend_Map, "blend map");
  map->Number_Of_Entries = 0;
  map->Transparency_Flag = 0;
  map->Type = COLOUR_TYPE;
  map->Users = 1;
  map->Blend_Map_Entries = nullptr;
  return map;
}

Blend_Map* Copy_Blend_Map(Blend_Map* map) {
  if (map != nullptr && map->Users >= 0) map->Users++;
  return map;
}

void Destroy_Blend_Map(Blend_Map* map) {
  if (map == nullptr) return;
  // Built-in maps keep their negative count and are never freed.
  if (map->Users < 0) return;
  if (--map->Users > 0) return;

  Blend_Map_Entry* e = map->Blend_Map_Entries;
  if (e != nullptr) {
    // Type and Number_Of_Entries must match what the array really holds, as they decide which
    // pointers are freed.
    for (int i = 0; i < map->Number_Of_Entries; i++) {
      switch (map->Type) {
        case PIGMENT_TYPE:
        case DENSITY_TYPE: Shading_Hooks.Destroy_Pigment(e[i].Vals.Pigment); break;
        case NORMAL_TYPE: Shading_Hooks.Destroy_Tnormal(e[i].Vals.Tnormal); break;
        case TEXTURE_TYPE: Shading_Hooks.Destroy_Textures(e[i].Vals.Texture); break;
        default: break;  // colours and slopes own nothing
      }
    }
    MEM_FREE(e);
  }
  MEM_FREE(map);
}

void Search_Blend_Map(double value, const Blend_Map* map, const Blend_Map_Entry** previous,
                      const Blend_Map_Entry** current) {
  const Blend_Map_Entry* e = map->Blend_Map_Entries;
  const int n = map->Number_Of_Entries;
  if (e == nullptr || n <= 0) {
    *previous = *current = nullptr;
    return;
  }
  if (value >= e[n - 1].Value) {
    *previous = *current = &e[n - 1];
    return;
  }
  // No bound is needed, since value is not above the last entry here. With entries at 0, 0.5 and
  // 1, 0.25 stops at index 1 and yields the pair 0 and 0.5.
  int i = 0;
  while (value > e[i].Value) i++;
  *current = &e[i];
  *previous = (i == 0 || value == e[i].Value) ? &e[i] : &e[i - 1];
}
