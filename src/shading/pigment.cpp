/*
 * Builds, copies, completes, evaluates and frees pigments, which are chained into layers through
 * next. Post_Pigment fills in a missing type or map and notes in HAS_FILTER whether a layer lets
 * light through. Compute_Pigment works out a single layer at a point; for a patterned pigment the
 * warped point becomes a value, the value finds two neighbouring map entries, and their colours
 * are blended. Entries may be pigments themselves, so both posting and evaluation recurse through
 * the maps.
 */
#include "shading/pigment.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/random.h"
#include "shading/blob_pattern.h"
#include "shading/colour_maps.h"
#include "shading/image_map.h"
#include "shading/warp.h"

namespace {

// Filter or transmit above this lets light through.
constexpr double FILTER_TOLERANCE = 1e-10;
// Warnings at this level show only for scenes written for a later language version.
constexpr int NO_PIGMENT_TYPE_LEVEL = 150;

bool colour_lets_light_through(const Colour& c) {
  return std::fabs(c[pFILTER]) > FILTER_TOLERANCE || std::fabs(c[pTRANSM]) > FILTER_TOLERANCE;
}

bool is_pigment_map(const Blend_Map* map) { return map->Type == PIGMENT_TYPE || map->Type == DENSITY_TYPE; }

// The colour of one map entry: its own colour, or its pigment at the point warped for the
// map's entries.
int entry_colour(Colour& colour, const Blend_Map* map, const Blend_Map_Entry* entry, const Vector& entry_point) {
  if (is_pigment_map(map)) return Compute_Pigment(colour, entry->Vals.Pigment, entry_point, nullptr);
  colour = entry->Vals.Colour;
  return 1;
}

int patterned_colour(Colour& colour, const Pigment* pigment, const Vector& point, const Intersection* intersection) {
  const Blend_Map* map = pigment->blend_map != nullptr ? pigment->blend_map : Default_Colour_Map(pigment->type);
  Vector warped;
  Warp_Point(warped, point, pigment, 0);
  const double value = Evaluate_TPat(pigment, warped, intersection);

  const Blend_Map_Entry* previous;
  const Blend_Map_Entry* current;
  Search_Blend_Map(value, map, &previous, &current);
  if (current == nullptr) {  // a map without entries gives no colour
    Make_ColourA(colour, 0, 0, 0, 0, 0);
    return 0;
  }

  // Pigments of the map see the original point moved only by the warps up to the first
  // reset-children warp.
  Vector entry_point = point;
  if (is_pigment_map(map)) Warp_Point(entry_point, point, pigment, 1);
  int found = entry_colour(colour, map, current, entry_point);
  // One entry for both ends means there is nothing to blend, and the division below would be by
  // zero.
  if (previous == current) return found;

  Colour before;
  // A blend counts as found when either of its two entries gave a colour.
  found |= entry_colour(before, map, previous, entry_point);
  // For entries at 0.2 and 0.6 a value of 0.3 gives f = 0.25: a quarter of the current entry,
  // still held in colour, and three quarters of the previous one.
  const double f = (value - previous->Value) / (current->Value - previous->Value);
  for (int i = 0; i < 5; i++) colour[i] = static_cast<float>(before[i] + f * (colour[i] - before[i]));
  return found;
}

int average_colour(Colour& colour, const Pigment* pigment, const Vector& point) {
  Make_ColourA(colour, 0, 0, 0, 0, 0);
  const Blend_Map* map = pigment->blend_map;
  if (map == nullptr || map->Blend_Map_Entries == nullptr || !is_pigment_map(map)) return 1;
  Vector p;
  Warp_Point(p, point, pigment, 1);
  double sum[5] = {0, 0, 0, 0, 0};
  double total = 0.0;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    Colour c;
    Compute_Pigment(c, e.Vals.Pigment, p, nullptr);
    for (int k = 0; k < 5; k++) sum[k] += e.Value * c[k];
    total += e.Value;
  }
  // Weights that cancel out leave nothing to average: black.
  if (total == 0.0) return 1;
  for (int k = 0; k < 5; k++) colour[k] = static_cast<float>(sum[k] / total);
  return 1;
}

double draw() { return Next_Rand() * RAND_FRACTION; }

// Averaging bunches the values around the middle, roughly like a bell curve, without leaving the
// range of a single draw.
double mean_of_three_draws() {
  const double a = draw();
  const double b = draw();
  const double c = draw();
  return (a + b + c) / 3.0;
}

// Filter and transmit stay 0 for every kind. The four named kinds take 3, 1, 9 and 3 draws, in the
// order of the cases, from the shared random sequence, so changing that shifts the values later
// callers get.
int noise_colour(Colour& colour, const Pigment* pigment) {
  Make_ColourA(colour, 0, 0, 0, 0, 0);
  const auto& n = pigment->Vals.Noise_Pigment;
  auto in_range = [&](int channel, double u) {
    colour[channel] = static_cast<float>(n.Min[channel] + u * (n.Max[channel] - n.Min[channel]));
  };
  switch (n.Noise_Kind) {
    case NOISE_PIGMENT_UNIFORM:
      for (int c = pRED; c <= pBLUE; c++) in_range(c, draw());
      break;
    case NOISE_PIGMENT_GREY: {
      const double u = draw();
      for (int c = pRED; c <= pBLUE; c++) in_range(c, u);
      break;
    }
    case NOISE_PIGMENT_GAUSSIAN:
      for (int c = pRED; c <= pBLUE; c++) in_range(c, mean_of_three_draws());
      break;
    case NOISE_PIGMENT_GREY_GAUSSIAN: {
      const double u = mean_of_three_draws();
      for (int c = pRED; c <= pBLUE; c++) in_range(c, u);
      break;
    }
    default:
      for (int c = pRED; c <= pBLUE; c++) colour[c] = static_cast<float>(draw());
      break;
  }
  return 1;
}

// Whether one layer can let light through, from its own colour and its map.
bool layer_lets_light_through(const Pigment* pigment) {
  if (colour_lets_light_through(pigment->colour)) return true;
  const Blend_Map* map = pigment->blend_map;
  if (map == nullptr || map->Blend_Map_Entries == nullptr) return false;
  bool through = false;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    if (map->Type == COLOUR_TYPE) {
      if (colour_lets_light_through(e.Vals.Colour)) through = true;
    } else if (is_pigment_map(map)) {
      // Every entry is posted, whatever the earlier ones gave.
      if (Post_Pigment(e.Vals.Pigment)) through = true;
    }
  }
  return through;
}

int post_layer(Pigment* pigment) {
  if (pigment == nullptr) Fatal_Error("Missing pigment");
  // Posting is done once per layer; a second call only reads the answer back from HAS_FILTER.
  if (pigment->flags & POST_DONE) return (pigment->flags & HAS_FILTER) ? 1 : 0;

  if (pigment->type == NO_PATTERN) {
    pigment->type = PLAIN_PATTERN;
    Make_ColourA(pigment->colour, 0, 0, 0, 0, 0);
    Warning(NO_PIGMENT_TYPE_LEVEL, "No pigment type given.\n");
  }
  // Set before the map is visited, so a map that leads back to this pigment meets the flag and
  // does not recurse for ever.
  pigment->flags |= POST_DONE;

  switch (pigment->type) {
    case NO_PATTERN:
    case BITMAP_PATTERN: break;
    case PLAIN_PATTERN:
      // A plain colour does not move.
      Destroy_Warps(pigment->warps);
      pigment->warps = nullptr;
      break;
    default:
      if (pigment->blend_map == nullptr) {
        if (pigment->type == AVERAGE_PATTERN) Fatal_Error("Missing pigment_map in average pigment");
        pigment->blend_map = Default_Colour_Map(pigment->type);
      }
      break;
  }

  const bool through = layer_lets_light_through(pigment);
  if (through)
    pigment->flags |= HAS_FILTER;
  else
    pigment->flags &= static_cast<uint16_t>(~HAS_FILTER);
  return through ? 1 : 0;
}

}  // namespace

Pigment* Create_Pigment() {
  Pigment* p = MEM_NEW(Pigment, "pigment");
  Init_TPat_Fields(p);
  Make_ColourA(p->colour, 0, 0, 0, 0, 0);
  return p;
}

// Copies the whole layer chain in order; a null pigment gives null. The copy belongs to the
// caller, who frees it with Destroy_Pigment.
Pigment* Copy_Pigment(const Pigment* pigment) {
  Pigment* first = nullptr;
  Pigment* last = nullptr;
  for (const Pigment* layer = pigment; layer != nullptr; layer = static_cast<const Pigment*>(layer->next)) {
    Pigment* c = MEM_NEW(Pigment, "pigment");
    Copy_TPat(c, layer);
    c->colour = layer->colour;
    // Whatever Copy_TPat put here, the copy must not link into the source's chain; the next round
    // attaches its own layer.
    c->next = nullptr;
    if (last == nullptr)
      first = c;
    else
      last->next = c;
    last = c;
  }
  return first;
}

void Destroy_Pigment(Pigment* pigment) {
  while (pigment != nullptr) {
    // Read before the free, since the layer's memory is gone afterwards.
    Pigment* next = static_cast<Pigment*>(pigment->next);
    Destroy_TPat(pigment);
    MEM_FREE(pigment);
    pigment = next;
  }
}

// The pigment must not be null: post_layer reports that with Fatal_Error. The result speaks for
// the first layer only.
int Post_Pigment(Pigment* pigment) {
  const int through = post_layer(pigment);
  // The later layers are completed too; what they let through is their own answer.
  for (Pigment* layer = static_cast<Pigment*>(pigment->next); layer != nullptr;
       layer = static_cast<Pigment*>(layer->next))
    post_layer(layer);
  return through;
}

// Looks at this layer alone and never follows next. A result of 0 means no colour was found, which
// the photon layer walk takes as a layer that dims nothing.
int Compute_Pigment(Colour& colour, const Pigment* pigment, const Vector& point, const Intersection* intersection) {
  switch (pigment->type) {
    case NO_PATTERN: Make_ColourA(colour, 0, 0, 0, 0, 0); return 1;
    case PLAIN_PATTERN: colour = pigment->colour; return 1;
    case AVERAGE_PATTERN: return average_colour(colour, pigment, point);
    case NOISE_PIGMENT_PATTERN: {
      // The colour does not depend on the point, but the warps run as for any pattern.
      Vector warped;
      Warp_Point(warped, point, pigment, 0);
      return noise_colour(colour, pigment);
    }
    case BITMAP_PATTERN: {
      Vector warped;
      Warp_Point(warped, point, pigment, 0);
      // Gives all five channels a value even where image_map_colour finds no colour to write.
      Make_ColourA(colour, 0, 0, 0, 0, 0);
      return image_map_colour(warped, pigment, colour);
    }
    case BLOB_PIGMENT_PATTERN: {
      Vector warped;
      Warp_Point(warped, point, pigment, 0);
      return blob_pigment_colour(warped, pigment, colour, intersection);
    }
    default: return patterned_colour(colour, pigment, point, intersection);
  }
}
