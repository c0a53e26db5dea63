/*
 * Reads a light_source from its opening to its closing brace and returns the light, or a copy when
 * the body starts with an object identifier. The centre and colour come first; the keywords after
 * them act on the light as read so far, so some depend on an earlier one. Blocks such as
 * looks_like, photons and glow are read in place. Spotlight cosines and the pointing direction
 * need the final values and are worked out after the closing brace.
 */
#include "parser/light_statement.h"

#include <cmath>
#include <numbers>

#include "core/blend_map.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/glow_statement.h"
#include "parser/maps_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "core/portable_math.h"
#include "parser/tokenizer.h"
#include "parser/strings.h"
#include "shading/glow.h"
#include "shading/light_groups.h"
#include "shading/light_source.h"

namespace {

// NaN fails the first comparison and gives the lowest int. The ends are held so that the
// conversion is defined, and fractions are dropped: 2.9 gives 2.
int parse_int() {
  const double v = Parse_Float();
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

bool spot_or_cylinder(const LightSource* light) {
  return light->Light_Type == SPOT_SOURCE || light->Light_Type == CYLINDER_SOURCE;
}

// Tests the type set so far, so spotlight or cylinder has to be written before the keyword.
void only_for_spot_or_cylinder(const LightSource* light, const char* keyword) {
  if (!spot_or_cylinder(light)) Keyword_Conflict_Error(keyword, "standard light source");
}

// The object of a looks_like or projected_through block, with its own modifiers.
SceneObject* parse_light_object() {
  SceneObject* object = Parse_Any_Object();
  if (object == nullptr) Expected_Error("object");
  return object;
}

void parse_light_photons(LightSource* light) {
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case AREA_LIGHT_TOKEN: light->Photon_Area_Light = 1; continue;
      case REFLECTION_TOKEN:
        // Reflection and refraction each have an on flag and an off flag. Setting one clears the
        // other, so both are never left set here, and a later word overrides an earlier one.
        if (parse_int() != 0) light->Photon_Flags = (light->Photon_Flags | PH_RFL_ON_FLAG) & ~PH_RFL_OFF_FLAG;
        else light->Photon_Flags = (light->Photon_Flags | PH_RFL_OFF_FLAG) & ~PH_RFL_ON_FLAG;
        continue;
      case REFRACTION_TOKEN:
        if (parse_int() != 0) light->Photon_Flags = (light->Photon_Flags | PH_RFR_ON_FLAG) & ~PH_RFR_OFF_FLAG;
        else light->Photon_Flags = (light->Photon_Flags | PH_RFR_OFF_FLAG) & ~PH_RFR_ON_FLAG;
        continue;
      case GLOBAL_TOKEN:
        // The bare word counts as a spacing of 1.0. A spacing of 0 or less clears the target flag
        // again.
        light->Photon_Spacing = static_cast<float>(Allow_Float(1.0));
        if (light->Photon_Spacing > 0) light->Photon_Flags |= PH_TARGET_FLAG;
        else light->Photon_Flags &= ~PH_TARGET_FLAG;
        continue;
      default:
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();
}

}  // namespace

SceneObject* Parse_Light_Source() {
  Expect_Open_Brace();
  // A copy is returned as the helper left it; none of the steps below, the closing brace included,
  // run for it.
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;

  LightSource* light = Create_Light_Source();
  // A fatal error in the body leaves the light to the allocator's release of the parse.
  Parse_Vector(light->Center);
  Skip_Optional_Comma();
  Parse_Colour(light->Colour);

  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      // The three type words share one field, so the last one written counts. Parallel is a
      // separate flag that can go with any of them.
      case SPOTLIGHT_TOKEN: light->Light_Type = SPOT_SOURCE; continue;
      case SHADOWLESS_TOKEN: light->Light_Type = SHADOWLESS_SOURCE; continue;
      case CYLINDER_TOKEN: light->Light_Type = CYLINDER_SOURCE; continue;
      case PARALLEL_TOKEN: light->Parallel = 1; continue;
      case POINT_AT_TOKEN:
        // A parallel light needs a target as well, so point_at is also accepted once parallel has
        // been read.
        if (!spot_or_cylinder(light) && !light->Parallel) Keyword_Conflict_Error("point_at", "standard light source");
        Parse_Vector(light->Points_At);
        continue;
      case RADIUS_TOKEN:
        only_for_spot_or_cylinder(light, "radius");
        light->Radius = Parse_Float();
        continue;
      case FALLOFF_TOKEN:
        only_for_spot_or_cylinder(light, "falloff");
        light->Falloff = Parse_Float();
        continue;
      case TIGHTNESS_TOKEN:
        only_for_spot_or_cylinder(light, "tightness");
        light->Tightness = Parse_Float();
        continue;
      case AREA_LIGHT_TOKEN: {
        light->Area_Light = 1;
        Parse_Vector(light->Axis1);
        Skip_Optional_Comma();
        Parse_Vector(light->Axis2);
        Skip_Optional_Comma();
        const int rows = parse_int();
        Skip_Optional_Comma();
        const int columns = parse_int();
        // A repeated area_light frees the earlier grid. This has to come before the new sizes are
        // stored, because Area_Size1 still holds the old grid's row count.
        if (light->Light_Grid != nullptr) {
          for (int i = 0; i < light->Area_Size1; i++) MEM_FREE(light->Light_Grid[i]);
          MEM_FREE(light->Light_Grid);
          // Cleared so that the light does not point at freed rows if the size test below stops
          // the parse.
          light->Light_Grid = nullptr;
        }
        // A grid needs cells; sizes below one would allocate nothing to sample.
        if (rows < 1 || columns < 1) Fatal_Error("Area light sizes must be at least 1.\n");
        light->Area_Size1 = rows;
        light->Area_Size2 = columns;
        light->Light_Grid = Create_Light_Grid(rows, columns);
        continue;
      }
      case ADAPTIVE_TOKEN: light->Adaptive_Level = parse_int(); continue;
      case JITTER_TOKEN: light->Jitter = 1; continue;
      case TRACK_TOKEN: light->Track = 1; continue;
      case ORIENT_TOKEN:
        Check_Unofficial_Version(30);
        light->Orient = 1;
        // Set by orient and circular alike, so that one test can tell whether either is on.
        light->Orient_Or_Circular = 1;
        continue;
      case CIRCULAR_TOKEN:
        Check_Unofficial_Version(30);
        light->Circular = 1;
        light->Orient_Or_Circular = 1;
        continue;
      case FADE_DISTANCE_TOKEN: light->Fade_Distance = Parse_Float(); continue;
      case FADE_POWER_TOKEN: light->Fade_Power = Parse_Float(); continue;
      // The bare word turns this on; a value of 0 or less turns it off.
      case MEDIA_ATTENUATION_TOKEN: light->Media_Attenuation = Allow_Float(1.0) > 0.0 ? 1 : 0; continue;
      case MEDIA_INTERACTION_TOKEN: light->Media_Interaction = Allow_Float(1.0) > 0.0 ? 1 : 0; continue;
      case LOOKS_LIKE_TOKEN: {
        if (light->Children != nullptr) Fatal_Error("Only one looks_like allowed per light_source.");
        Expect_Open_Brace();
        light->Type &= ~PATCH_OBJECT;
        SceneObject* shape = parse_light_object();
        light->Children = shape;
        // The shape is moved to the light's centre before the modifiers that follow it are read,
        // so those act on the moved shape. The centre used is the one the light has at this point.
        Transform move;
        Translation_Transform(&move, light->Center);
        Translate_Object(shape, light->Center, &move);
        // Reads on through the block's closing brace, which is why none is expected here.
        Parse_Object_Modifiers(shape);
        // The shape surrounds or sits at its own light, so it is kept from casting a shadow.
        shape->Flags |= NO_SHADOW_FLAG;
        shape->Shadow_Group = 1;
        light->Flags |= NO_SHADOW_FLAG;
        // The light adds to its own type bits those of the shape that lie in this mask.
        light->Type |= shape->Type & 0x4003;
        light->Photon_Flags |= PH_PASSTHRU_FLAG;
        continue;
      }
      case PROJECTED_THROUGH_TOKEN: {
        if (light->Projected_Through_Object != nullptr)
          Fatal_Error("Only one projected through allowed per light_source.");
        Expect_Open_Brace();
        light->Type &= ~PATCH_OBJECT;
        SceneObject* shape = parse_light_object();
        // Unlike a looks_like shape, this one is not moved to the light and does not become its
        // child; it stays where the scene puts it.
        light->Projected_Through_Object = shape;
        Parse_Object_Modifiers(shape);
        light->Flags |= NO_SHADOW_FLAG;
        light->Photon_Flags |= PH_PASSTHRU_FLAG;
        continue;
      }
      case COLOUR_MAP_TOKEN: {
        Check_Unofficial_Version(30);
        if (light->Colour_Map != nullptr) Destroy_Blend_Map(light->Colour_Map);
        // Cleared before the new map is read, so an error in that map does not leave a pointer to
        // the destroyed one.
        light->Colour_Map = nullptr;
        light->Colour_Map = Parse_Colour_Map();
        // The map replaces the light's colour by the sum of its entry colours, each weighted by
        // the entry's value. Entries at 0.25 with red 1 and at 1.0 with red 0.5 give a red of 0.25
        // + 0.5 = 0.75, and an entry at 0 adds nothing.
        double sum[3] = {0, 0, 0};
        for (int i = 0; i < light->Colour_Map->Number_Of_Entries; i++) {
          const Blend_Map_Entry& e = light->Colour_Map->Blend_Map_Entries[i];
          for (int k = 0; k < 3; k++) sum[k] += e.Value * e.Vals.Colour[k];
        }
        Make_ColourA(light->Colour, static_cast<float>(sum[0]), static_cast<float>(sum[1]),
                     static_cast<float>(sum[2]), 0.0f, 0.0f);
        continue;
      }
      case PHOTONS_TOKEN: parse_light_photons(light); continue;
      case GROUPS_TOKEN: {
        char* names = Parse_String();
        Assign_Light_Groups(light, names);
        MEM_FREE(names);
        continue;
      }
      case GLOW_TOKEN: {
        // The glow starts at the light with its colour, and also joins the light's own list.
        Check_Unofficial_Version(60);
        Glow* glow = Create_Glow();
        // These are copies of the values read so far, so a colour_map later in the body does not
        // change the glow's colour.
        glow->colour = light->Colour;
        glow->location = light->Center;
        Parse_Glow_Body(glow);
        Add_Glow(glow);
        // The array is rebuilt for each glow with room for the old pointers, the new one and a
        // closing null: a third glow needs 4 slots. Only the old array is freed, since the glows
        // themselves move over.
        Glow** glows = MEM_NEW_ARRAY(Glow*, light->Glow_Count + 2, "glow pointer array");
        for (uint32_t i = 0; i < light->Glow_Count; i++) glows[i] = light->Glows[i];
        glows[light->Glow_Count] = glow;
        glows[light->Glow_Count + 1] = nullptr;
        if (light->Glows != nullptr) MEM_FREE(light->Glows);
        light->Glows = glows;
        light->Glow_Count += 1;
        continue;
      }
      case TRANSLATE_TOKEN:
      case ROTATE_TOKEN:
      case SCALE_TOKEN:
      case TRANSFORM_TOKEN:
      case MATRIX_TOKEN:
        Parse_Object_Transformation(light);
        continue;
      default:
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();

  // Waits for the end of the body, because a later type word can still change what the angles
  // mean. A falloff of 60 becomes about 0.5, while a cylinder's radius and falloff stay as
  // written.
  if (light->Light_Type == SPOT_SOURCE) {
    // Spotlight angles are given in degrees and used as cosines.
    light->Radius = kmath::cos(light->Radius * std::numbers::pi / 180.0);
    light->Falloff = kmath::cos(light->Falloff * std::numbers::pi / 180.0);
  }
  // Taken from the final centre and target, after any keyword that changes them.
  VSub(light->Direction, light->Points_At, light->Center);
  const double length = VLength(light->Direction);
  // When the centre and target coincide there is no direction to scale; the test avoids dividing
  // by zero and leaves the vector near zero instead of at unit length.
  if (length > 1e-10) VScaleEq(light->Direction, 1.0 / length);
  return light;
}
