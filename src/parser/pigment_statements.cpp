/*
 * Turns the scene-language text for patterns, pigments, blend maps and warps into the structures
 * the shading code uses. Parse_Pattern_Body drives most of the work: it reads an optional kind
 * keyword, then modifiers one at a time until a token it does not know, which it pushes back for
 * the caller. Kinds and modifiers fill the same TPATTERN, and the mode passed down decides which
 * keywords are legal and what type of map entry is read. Parsing is recursive, because map
 * entries, displace warps and pigment patterns hold pigments or textures of their own, so nesting
 * scopes and depth checks surround those reads. Everything works through the shared CurrentToken,
 * so a function that looks ahead must call Unget_Token before it hands over. The last three
 * functions parse a temporary pattern or pigment and evaluate it at once, at a given point.
 */
#include "parser/pigment_statements.h"

#include <cmath>
#include <optional>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/transform.h"
#include "functions/function.h"
#include "functions/function_library.h"
#include "image/image_reader.h"
#include "parser/blob_pattern_statement.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/function_compiler.h"
#include "parser/image_statements.h"
#include "parser/maps_statements.h"
#include "parser/media_statements.h"
#include "parser/nesting_checks.h"
#include "parser/strings.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/splines.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/colour_maps.h"
#include "shading/crackle_pattern.h"
#include "shading/density_file.h"
#include "shading/fractal_patterns.h"
#include "shading/normal.h"
#include "shading/object_patterns.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/warp.h"

namespace {

// Edition levels (times 100) of the keywords that need one.
constexpr int LEVEL_030 = 30;
constexpr int LEVEL_040 = 40;
constexpr int LEVEL_050 = 50;
constexpr int LEVEL_060 = 60;
constexpr int LEVEL_070 = 70;
// The language warns about a pigment without a kind from this level on.
constexpr int UNSPECIFIED_PIGMENT_LEVEL = 170;
// Upper bound for octaves, used both by the plain octaves modifier and by the turbulence warp;
// larger values are lowered to it without a message.
constexpr int MAX_OCTAVES = 10;
// Below this a black hole's repeat component means no repetition.
constexpr double MIN_BLACK_HOLE_REPEAT = 0.001;

// Consumes exactly one token, so it suits only tokens that must come next and cannot be left out.
void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// The integer part of a value, held to the int range.
int int_part(double v) {
  // Converting a NaN or an out-of-range double to int is undefined in C++, so those cases are
  // settled before the cast. The fraction is dropped toward zero: 2.9 gives 2, -2.9 gives -2, and
  // 1e12 gives 2147483647.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  // The lowest int is written as a subtraction because 2147483648 on its own does not fit an int
  // literal.
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

// Looks at the token already read and consumes nothing; the caller must push it back before
// Parse_Colour can read the colour from its start.
bool token_starts_colour() {
  const int id = CurrentToken.Token_Id;
  return id == COLOUR_KEY_TOKEN || id == COLOUR_TOKEN || id == COLOUR_ID_TOKEN || Token_Starts_Expression();
}

// Kinds whose values are exact list indices: they take lists, not maps.
bool is_list_kind(int kind) { return kind >= SQUARE_PATTERN && kind <= HEXAGON_PATTERN; }

// A zero vector is left as it is, since scaling it by 1 / length would divide by zero.
void normalise_if_possible(Vector& v) {
  const double length = VLength(v);
  if (length != 0.0) VScaleEq(v, 1.0 / length);
}

// The entries read so far, before they are copied into a map of their exact size.
struct EntryList {
  // Only the first count entries hold values; the rest of the array is not to be read.
  Blend_Map_Entry entries[MAX_BLEND_MAP_ENTRIES];
  int count = 0;
};

// Copies the entries one by one into an array of the exact size. The copy is shallow, so pigments,
// normals and textures pass to the new map, and the list must not free them afterwards.
// Measure_Blend_Map runs last because it needs the entries in place.
Blend_Map* make_map(const EntryList& list, int type) {
  Blend_Map* map = Create_Blend_Map();
  map->Type = static_cast<int16_t>(type);
  map->Transparency_Flag = 1;
  map->Number_Of_Entries = static_cast<int16_t>(list.count);
  map->Blend_Map_Entries = Create_Blend_Map_Entries(list.count);
  for (int i = 0; i < list.count; i++) map->Blend_Map_Entries[i] = list.entries[i];
  Measure_Blend_Map(map);
  return map;
}

// True for maps whose entries are patterns themselves and so add a nesting level. Colour and slope
// maps hold plain values and add none.
bool holds_patterns(int type) {
  return type == PIGMENT_TYPE || type == NORMAL_TYPE || type == TEXTURE_TYPE || type == DENSITY_TYPE;
}

// Gives the name under which a nesting scope is opened. It is called only for types that pass
// holds_patterns, so the default case stands for TEXTURE_TYPE alone.
const char* map_keyword(int type) {
  switch (type) {
    case PIGMENT_TYPE: return "pigment_map";
    case NORMAL_TYPE: return "normal_map";
    case DENSITY_TYPE: return "density_map";
    default: return "texture_map";
  }
}

// A normal or texture list starts each entry from the scene's default.
Tnormal* copy_of_default_normal() {
  // Either the default texture or its normal may be absent; a newly created normal is used then,
  // so the result can be changed without touching the scene's default.
  const Tnormal* d = DefaultTexture != nullptr ? DefaultTexture->normal : nullptr;
  return d != nullptr ? Copy_Tnormal(d) : Create_Tnormal();
}

// Reads the entries of a kind that takes a fixed number of them, such as 2 for checker or 3 for
// hexagon. The mode selects the entry type, and the defaults fill the places the scene leaves out.
// The kind must already be stored in tpat, because the normal case looks at it.
void parse_list_pattern(TPATTERN* tpat, int mode, int count, const Blend_Map* defaults, const char* keyword) {
  int type = 0;
  switch (mode) {
    case PIGMENT_MODE: type = PIGMENT_TYPE; break;
    case NORMAL_MODE:
      type = NORMAL_TYPE;
      // The list patterns are flat inside each cell: the gradient is taken with a fixed step.
      if (tpat->type == CHECKER_PATTERN || tpat->type == BRICK_PATTERN || tpat->type == HEXAGON_PATTERN)
        static_cast<Tnormal*>(tpat)->accuracy = 0.02f;
      break;
    case TEXTURE_MODE: type = TEXTURE_TYPE; break;
    case DENSITY_MODE: type = DENSITY_TYPE; break;
    // An eval_pattern argument needs only the pattern's value: it takes no list.
    default: return;
  }
  Destroy_Blend_Map(tpat->blend_map);
  const Pattern_Nesting_Scope nesting(keyword);
  // The result may be null: Parse_Blend_List returns no map for a normal list without entries, so
  // code that uses a normal's blend_map must allow for that.
  tpat->blend_map = Parse_Blend_List(count, defaults, type);
}

bool parse_pattern_kind(TPATTERN* tpat, int mode);

// proximity { object, distance modifiers }
void parse_proximity(TPATTERN* tpat) {
  // The object and the distance come first, in that order; the modifiers after them may come in
  // any order, and a repeated one replaces the earlier value. The first token that is no modifier
  // is pushed back, so the closing brace is still there to be checked.
  Expect_Open_Brace();
  SceneObject* object = nullptr;
  {
    const Nesting_Context context("proximity");
    object = Parse_Any_Object();
  }
  if (object == nullptr) Fatal_Error("Object or object dentifier Expected.");
  Init_Proximity_Pattern(tpat);
  auto& p = tpat->Vals.Proximity;
  p.Object = object;
  Skip_Optional_Comma();
  p.distance = Parse_Float();
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case MAX_DENSITY_TOKEN: p.max_density = Parse_Float(); break;
      case SAMPLE_WEIGHTING_TOKEN:
        Check_Unofficial_Version(LEVEL_060);
        Parse_Vector(p.sample_weighting);
        break;
      case SAMPLES_TOKEN: p.samples = int_part(Parse_Float()); break;
      case SAMPLE_BAILOUT_TOKEN: p.sample_bailout = int_part(Parse_Float()); break;
      case SIDES_TOKEN: {
        const int sides = int_part(Parse_Float());
        if (sides < 0 || sides > 2) Fatal_Error("sides must be 0, 1, or 2.\n");
        Set_Proximity_Sides(tpat, sides);
        break;
      }
      case METHOD_TOKEN: {
        const int method = int_part(Parse_Float());
        if (method < 0 || method > 3) Fatal_Error("proximity method must be 0, 1, 2, or 3.\n");
        Set_Proximity_Method(tpat, method);
        break;
      }
      case TYPE_TOKEN: {
        const int type = int_part(Parse_Float());
        if (type < 0 || type > 3) Fatal_Error("proximity type must be 0, 1, 2, or 3.\n");
        Set_Proximity_Type(tpat, type);
        // Only type 3 takes a second number, the exponent; for the other types a number here would
        // end the modifiers and fail at the closing brace.
        if (type == 3) {
          Skip_Optional_Comma();
          p.exponent = Parse_Float();
        }
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  Expect_Close_Brace();
  // Done after the loop so that it uses the final sample count, whichever order the modifiers came
  // in. With samples 20 and no bailout left above zero, the bailout becomes 100; an explicit 0 is
  // treated the same way.
  if (p.sample_bailout == 0) p.sample_bailout = p.samples * 5;
}

// One pattern keyword; false when the token is none (it is pushed back).  `another` is set
// when a further kind may still follow and take the place of this one.
bool parse_one_pattern_kind(TPATTERN* tpat, int mode, bool& another) {
  // Each case first checks version and mode where the keyword needs it, then installs the kind and
  // its starting values. Those values are set here, before any modifier is read, so that a later
  // frequency, wave or size modifier can override them.
  Get_Token();
  const int id = CurrentToken.Token_Id;
  // What the old kind owned goes with it.
  auto set = [&](uint16_t kind) {
    // The release comes before the assignment, while type still names the kind whose data is being
    // freed.
    Destroy_TPat_Kind_Data(tpat);
    tpat->type = kind;
  };
  switch (id) {
    case COLOUR_KEY_TOKEN:
    case COLOUR_TOKEN:
    case COLOUR_ID_TOKEN:
      if (mode != PIGMENT_MODE && mode != DENSITY_MODE) Keyword_Context_Error("color", "pigment or density");
      set(PLAIN_PATTERN);
      // The token is part of the colour itself, so it goes back for Parse_Colour to read.
      Unget_Token();
      Parse_Colour(static_cast<Pigment*>(tpat)->colour);
      return true;
    case AVERAGE_TOKEN: set(AVERAGE_PATTERN); return true;
    case DENSITY_FILE_TOKEN: {
      set(DENSITY_FILE_PATTERN);
      // The pattern owns the file from here, so an error below frees it with the pattern.
      DensityFile* file = tpat->Vals.Density_File = Create_Density_File();
      expect(DF3_TOKEN);
      char* name = Parse_String();
      Set_Density_File_Name(file, name);
      MEM_FREE(name);
      Read_Density_File(file);
      return true;
    }
    case IMAGE_MAP_TOKEN:
      if (mode != PIGMENT_MODE && mode != DENSITY_MODE) Keyword_Context_Error("image_map", "pigment");
      // Only the wave settings and the old kind data are dealt with here. An image held before is
      // not released at this point; Parse_Pattern_Body compares the pointers afterwards and does
      // that.
      tpat->frequency = 1.0f;
      tpat->phase = 0.0f;
      Destroy_TPat_Kind_Data(tpat);
      Parse_Image_Map(static_cast<Pigment*>(tpat));
      return true;
    case BUMP_MAP_TOKEN:
      if (mode != NORMAL_MODE) Keyword_Context_Error("bump_map", "normal");
      tpat->frequency = 0.0f;
      Destroy_TPat_Kind_Data(tpat);
      Parse_Bump_Map(static_cast<Tnormal*>(tpat));
      return true;
    case IMAGE_PATTERN_TOKEN:
      tpat->frequency = 0.0f;
      Destroy_TPat_Kind_Data(tpat);
      Parse_Image_Pattern(tpat);
      return true;
    case NOISE_PIGMENT_TOKEN: {
      Check_Unofficial_Version(LEVEL_060);
      if (mode != PIGMENT_MODE && mode != DENSITY_MODE) Keyword_Context_Error("noise_pigment", "pigment");
      set(NOISE_PIGMENT_PATTERN);
      Expect_Open_Brace();
      // The order is fixed: the noise kind, then the minimum colour, then the maximum, with
      // optional commas between them.
      tpat->Vals.Noise_Pigment.Noise_Kind = int_part(Parse_Float());
      Skip_Optional_Comma();
      Parse_Colour(tpat->Vals.Noise_Pigment.Min);
      Skip_Optional_Comma();
      Parse_Colour(tpat->Vals.Noise_Pigment.Max);
      Expect_Close_Brace();
      return true;
    }
    case WAVES_TOKEN: set(WAVES_PATTERN); return true;
    case RIPPLES_TOKEN: set(RIPPLES_PATTERN); return true;
    case WRINKLES_TOKEN: set(WRINKLES_PATTERN); return true;
    case BUMPS_TOKEN: set(BUMPS_PATTERN); return true;
    case DENTS_TOKEN: set(DENTS_PATTERN); return true;
    case BOZO_TOKEN: set(BOZO_PATTERN); return true;
    case SPOTTED_TOKEN: set(SPOTTED_PATTERN); return true;
    case GRANITE_TOKEN: set(GRANITE_PATTERN); return true;
    case ONION_TOKEN: set(ONION_PATTERN); return true;
    case LEOPARD_TOKEN: set(LEOPARD_PATTERN); return true;
    case RADIAL_TOKEN: set(RADIAL_PATTERN); return true;
    case PLANAR_TOKEN: set(PLANAR_PATTERN); return true;
    case SPHERICAL_TOKEN: set(SPHERICAL_PATTERN); return true;
    case BOXED_TOKEN: set(BOXED_PATTERN); return true;
    case CYLINDRICAL_TOKEN: set(CYLINDRICAL_PATTERN); return true;
    case CELLS_TOKEN: Check_Unofficial_Version(LEVEL_030); set(CELLS_PATTERN); return true;
    case FACETS_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      set(FACETS_PATTERN);
      // Starting values for the size, coords and metric modifiers, which are accepted only once
      // the kind is facets.
      tpat->Vals.Facets.Size = 0.1;
      tpat->Vals.Facets.Coords = 0.0;
      tpat->Vals.Facets.Metric = 2.0;
      return true;
    case POLARICAL_TOKEN: Check_Unofficial_Version(LEVEL_030); set(POLARICAL_PATTERN); return true;
    case QUILTED_TOKEN:
      set(QUILTED_PATTERN);
      tpat->Vals.Quilted.Control0 = 1.0f;
      tpat->Vals.Quilted.Control1 = 1.0f;
      tpat->frequency = 0.0f;
      return true;
    case SQUARE_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      set(SQUARE_PATTERN);
      tpat->frequency = 0.0f;
      // A list kind reads its entries immediately after the keyword, before the general modifiers,
      // so frequency is already 0 by then.
      parse_list_pattern(tpat, mode, 4, &Square_Default_Map, "square");
      return true;
    case TRIANGULAR_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      set(TRIANGULAR_PATTERN);
      tpat->frequency = 0.0f;
      parse_list_pattern(tpat, mode, 6, &Triangular_Default_Map, "triangular");
      return true;
    case CHECKER_TOKEN:
      set(CHECKER_PATTERN);
      tpat->frequency = 0.0f;
      parse_list_pattern(tpat, mode, 2, &Check_Default_Map, "checker");
      return true;
    case BRICK_TOKEN:
      if (tpat->type != BRICK_PATTERN) {
        Make_Vector(tpat->Vals.Brick.Brick_Size, 8.0, 3.0, 4.5);
        tpat->Vals.Brick.Mortar = 0.5f - 0.002f;
        set(BRICK_PATTERN);
      }
      tpat->frequency = 0.0f;
      parse_list_pattern(tpat, mode, 2, &Brick_Default_Map, "brick");
      return true;
    case HEXAGON_TOKEN:
      set(HEXAGON_PATTERN);
      tpat->frequency = 0.0f;
      parse_list_pattern(tpat, mode, 3, &Hex_Default_Map, "hexagon");
      return true;
    case MARBLE_TOKEN:
      set(MARBLE_PATTERN);
      // Marble starts from a triangle wave, as do wood and the spirals below; a wave keyword among
      // the modifiers still replaces it.
      tpat->wave_type = TRIANGLE_WAVE;
      return true;
    case WOOD_TOKEN:
      set(WOOD_PATTERN);
      tpat->wave_type = TRIANGLE_WAVE;
      return true;
    case AGATE_TOKEN:
      set(AGATE_PATTERN);
      tpat->Vals.Agate_Turb_Scale = 1.0f;
      // Called for its effect, with the result ignored: it makes sure that the warp list ends in a
      // classic turbulence warp, even when the scene gives no turbulence keyword.
      last_turbulence_warp(&tpat->warps);
      return true;
    case GRADIENT_TOKEN:
      set(GRADIENT_PATTERN);
      Parse_Vector(tpat->Vals.Gradient);
      return true;
    case SPIRAL1_TOKEN:
    case SPIRAL2_TOKEN:
      set(id == SPIRAL1_TOKEN ? SPIRAL1_PATTERN : SPIRAL2_PATTERN);
      tpat->Vals.Arms = static_cast<int16_t>(int_part(Parse_Float()));
      tpat->wave_type = TRIANGLE_WAVE;
      return true;
    case SOLID_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      set(SOLID_PATTERN);
      tpat->Vals.Solid_Value = static_cast<float>(Parse_Float());
      return true;
    case FUNCTION_TOKEN: {
      set(FUNCTION_PATTERN);
      FunctionRecord* f = Parse_Function();
      Load_Function(f, f->name);
      tpat->Vals.Function = f;
      return true;
    }
    case MANDEL_TOKEN:
    case MANDEL3_TOKEN:
    case MANDEL4_TOKEN:
    case MAGNET1M_TOKEN:
    case MAGNET2M_TOKEN:
    case JULIA_TOKEN:
    case JULIA3_TOKEN:
    case JULIA4_TOKEN:
    case MAGNET1J_TOKEN:
    case MAGNET2J_TOKEN:
      set(NO_PATTERN);
      // The pattern stays at NO_PATTERN while the fractal's parameters are read, and takes its
      // real kind only once they are known.
      Parse_Fractal_Kind(tpat, id);
      return true;
    case CRACKLE_TOKEN:
      set(NO_PATTERN);
      Init_Crackle_Pattern(tpat);
      return true;
    case OBJECT_TOKEN: {
      Check_Unofficial_Version(LEVEL_040);
      Expect_Open_Brace();
      // The object is read before the kind changes, so the old kind stays whole during that read,
      // and OBJECT_PATTERN is never set while more input is needed to fill Vals.Object.
      SceneObject* object = nullptr;
      {
        const Nesting_Context context("object");
        object = Parse_Any_Object();
      }
      if (object == nullptr) Fatal_Error("object or object identifier expected.");
      set(OBJECT_PATTERN);
      tpat->Vals.Object = object;
      tpat->frequency = 0.0f;
      Skip_Optional_Comma();
      // Unlike the other list kinds, this one keeps its entries inside the braces, after the
      // object, so the closing brace is checked only after the list.
      parse_list_pattern(tpat, mode, 2, &Check_Default_Map, "object");
      Expect_Close_Brace();
      return true;
    }
    case BLOB_TOKEN:
      Check_Unofficial_Version(LEVEL_040);
      set(BLOB_PATTERN);
      Parse_Blob_Pattern(tpat);
      return true;
    case BLOB_PIGMENT_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (mode != PIGMENT_MODE && mode != DENSITY_MODE) Keyword_Context_Error("blob_pigment", "pigment");
      set(BLOB_PIGMENT_PATTERN);
      Parse_Blob_Pattern(tpat);
      return true;
    case PROXIMITY_TOKEN:
      Check_Unofficial_Version(LEVEL_040);
      set(NO_PATTERN);
      parse_proximity(tpat);
      return true;
    case SLOPE_TOKEN:
      set(NO_PATTERN);
      Parse_Slope_Pattern(tpat);
      return true;
    case PIGMENT_PATTERN_TOKEN: {
      Check_Unofficial_Version(LEVEL_050);
      Expect_Open_Brace();
      // The new pigment is stored in the pattern before its body is read. The body is then parsed
      // through the pattern's own pointer, because Parse_Pigment_Body may replace the pigment with
      // a copy of a named one.
      Pigment* pigment = Create_Pigment();
      set(PIGMENT_PATTERN);
      tpat->Vals.Pigment = pigment;
      {
        const Pattern_Nesting_Scope nesting("pigment_pattern");
        Parse_Pigment_Body(&tpat->Vals.Pigment);
        // A named pigment brings its nested levels with it without their being read here, so the
        // scope alone does not count them. The finished pigment is measured and checked while the
        // scope is still open.
        Check_Pattern_Nesting(Pattern_Level(Pigment_Nesting(tpat->Vals.Pigment)));
      }
      Post_Pigment(tpat->Vals.Pigment);
      Expect_Close_Brace();
      // After the closing brace another kind keyword may follow and replace this pigment pattern;
      // the flag makes parse_pattern_kind look for one.
      another = true;
      return true;
    }
    default:
      Unget_Token();
      return false;
  }
}

// The pattern keyword; false when the token is none (it is pushed back).  A run of kinds that
// replace each other is read in turn, so that no length of it takes stack.
bool parse_pattern_kind(TPATTERN* tpat, int mode) {
  // For example, two pigment_pattern blocks followed by bozo take three passes and leave a bozo
  // pattern; each pass frees what the one before it installed.
  bool another = false;
  if (!parse_one_pattern_kind(tpat, mode, another)) return false;
  while (another) {
    another = false;
    // The result is ignored on purpose: a kind has already been read, so finding no further one is
    // no failure. The flag is cleared before the call, which ends the loop in that case.
    parse_one_pattern_kind(tpat, mode, another);
  }
  return true;
}

// A blend-map modifier: the one mode it belongs to, the map type it reads, and the kinds it
// refuses (plain, image and list kinds always; average too for some).
struct MapModifier {
  int mode;
  int type;
  const char* keyword;
  const char* statement;  // where the keyword belongs
  const char* kinds;      // the kinds it cannot go with
  bool refuses_average;
};

void parse_map_modifier(TPATTERN* tpat, int mode, const MapModifier& m) {
  // The mode is checked before the kind, so a map in the wrong statement is reported as such even
  // if the kind would refuse it too. A pattern that has no kind yet is accepted.
  const int kind = tpat->type;
  if (mode != m.mode) Keyword_Context_Error(m.keyword, m.statement);
  if (kind == PLAIN_PATTERN || kind == BITMAP_PATTERN || is_list_kind(kind) ||
      (m.refuses_average && kind == AVERAGE_PATTERN))
    Keyword_Conflict_Error(m.keyword, m.kinds);
  Destroy_Blend_Map(tpat->blend_map);
  // The kind is passed on because an average map may leave out the numbers in front of its
  // entries.
  tpat->blend_map = Parse_Blend_Map(m.type, kind);
}

// The modifiers; false at the first token that is none (pushed back).
bool parse_pattern_modifier(TPATTERN* tpat, int mode) {
  // Handles one modifier per call and is called in a loop, so a repeated modifier overrides or
  // adds to the earlier one. Modifiers that depend on the kind work only after that kind has been
  // read.
  Get_Token();
  // Taken at the start of each call, so it reflects a change made by an earlier modifier, such as
  // quick_color turning the pattern plain.
  const int kind = tpat->type;
  switch (CurrentToken.Token_Id) {
    case BUMP_SIZE_TOKEN:
      if (mode != NORMAL_MODE) Keyword_Context_Error("bump_size", "normal");
      static_cast<Tnormal*>(tpat)->amount = static_cast<float>(Parse_Float());
      return true;
    case COLOUR_MAP_TOKEN:
      if (mode != PIGMENT_MODE && mode != DENSITY_MODE) Keyword_Context_Error("color_map", "pigment");
      // Average is refused here, although pigment_map accepts it: an average needs whole patterns
      // as entries, not colours.
      if (kind == PLAIN_PATTERN || kind == AVERAGE_PATTERN || kind == BITMAP_PATTERN || is_list_kind(kind))
        Fatal_Error("Cannot use color_map with this pattern type.");
      Destroy_Blend_Map(tpat->blend_map);
      tpat->blend_map = Parse_Colour_Map();
      return true;
    case PIGMENT_MAP_TOKEN:
      parse_map_modifier(tpat, mode, {PIGMENT_MODE, PIGMENT_TYPE, "pigment_map", "pigment", "this pigment type", false});
      return true;
    case NORMAL_MAP_TOKEN:
      parse_map_modifier(tpat, mode, {NORMAL_MODE, NORMAL_TYPE, "normal_map", "normal", "this normal type", false});
      return true;
    case SLOPE_MAP_TOKEN:
      parse_map_modifier(tpat, mode, {NORMAL_MODE, SLOPE_TYPE, "slope_map", "normal", "this normal type", true});
      return true;
    case TEXTURE_MAP_TOKEN:
      parse_map_modifier(tpat, mode, {TEXTURE_MODE, TEXTURE_TYPE, "texture_map", "texture", "this pattern type", false});
      return true;
    case DENSITY_MAP_TOKEN:
      parse_map_modifier(tpat, mode, {DENSITY_MODE, DENSITY_TYPE, "density_map", "density", "this density type", false});
      return true;
    case FREQUENCY_TOKEN: tpat->frequency = static_cast<float>(Parse_Float()); return true;
    case PHASE_TOKEN: tpat->phase = static_cast<float>(Parse_Float()); return true;
    case RAMP_WAVE_TOKEN: tpat->wave_type = RAMP_WAVE; return true;
    case SINE_WAVE_TOKEN: tpat->wave_type = SINE_WAVE; return true;
    case TRIANGLE_WAVE_TOKEN: tpat->wave_type = TRIANGLE_WAVE; return true;
    case SCALLOP_WAVE_TOKEN: tpat->wave_type = SCALLOP_WAVE; return true;
    case CUBIC_WAVE_TOKEN: tpat->wave_type = CUBIC_WAVE; return true;
    case POLY_WAVE_TOKEN:
      tpat->wave_type = POLY_WAVE;
      // The exponent is optional; without a number the current one is offered as the default and
      // so stays.
      tpat->exponent = static_cast<float>(Allow_Float(tpat->exponent));
      return true;
    case ATAN_WAVE_TOKEN:
      Check_Unofficial_Version(LEVEL_060);
      tpat->wave_type = ATAN_WAVE;
      return true;
    case SPLINE_WAVE_TOKEN: {
      Check_Unofficial_Version(70);
      Expect_Open_Brace();
      // The new spline is read completely before the old one is destroyed, so the pattern does not
      // hold a freed spline while parsing goes on. The wave type changes last, once the spline is
      // in place.
      Spline* spline = Parse_Spline();
      Destroy_Spline(tpat->wave_spline);
      tpat->wave_spline = spline;
      Expect_Close_Brace();
      tpat->wave_type = SPLINE_WAVE;
      return true;
    }
    // Turbulence, octaves, omega and lambda all go through last_turbulence_warp, so given in a row
    // they fill in one and the same warp, in any order. Even octaves alone creates that warp if
    // the list does not end in one.
    case TURBULENCE_TOKEN: Parse_Vector(last_turbulence_warp(&tpat->warps)->Vals.Turb.turbulence); return true;
    case OCTAVES_TOKEN: {
      // Values outside the range are moved to its nearest end: 0 becomes 1 and 25 becomes 10.
      int octaves = int_part(Parse_Float());
      if (octaves < 1) octaves = 1;
      if (octaves > MAX_OCTAVES) octaves = MAX_OCTAVES;
      last_turbulence_warp(&tpat->warps)->Vals.Turb.octaves = octaves;
      return true;
    }
    case OMEGA_TOKEN:
      last_turbulence_warp(&tpat->warps)->Vals.Turb.omega = static_cast<float>(Parse_Float());
      return true;
    case LAMBDA_TOKEN:
      last_turbulence_warp(&tpat->warps)->Vals.Turb.lambda = static_cast<float>(Parse_Float());
      return true;
    case WARP_TOKEN:
      Expect_Open_Brace();
      // One warp statement holds one warp with its options; a second warp in the same braces fails
      // at the closing brace.
      Parse_Warp_List(&tpat->warps);
      Expect_Close_Brace();
      return true;
    case ROTATE_TOKEN: {
      Vector v;
      Parse_Vector(v);
      Rotate_TPat(tpat, v);
      return true;
    }
    case SCALE_TOKEN: {
      Vector v;
      Parse_Scale_Vector(v);
      Scale_TPat(tpat, v);
      return true;
    }
    case TRANSLATE_TOKEN: {
      Vector v;
      Parse_Vector(v);
      Translate_TPat(tpat, v);
      return true;
    }
    case TRANSFORM_TOKEN: {
      Transform* t = Parse_Transform_Ref();
      Transform_TPat(tpat, t);
      // The transform returned by Parse_Transform_Ref belongs to this code, so it is freed once it
      // has been applied.
      MEM_FREE(t);
      return true;
    }
    case MATRIX_TOKEN: {
      Matrix m;
      Parse_Matrix_12(m);
      Transform t;
      Matrix_To_Transform(&t, m);
      Transform_TPat(tpat, &t);
      return true;
    }
    case QUICK_COLOUR_TOKEN: {
      if (mode != PIGMENT_MODE) Keyword_Context_Error("quick_color", "pigment");
      // The colour is read whether or not it will be used, so that its tokens are consumed at
      // every quality setting. Only with the quick-colour flag set does it replace the pattern.
      Colour c;
      Parse_Colour(c);
      if (Options.QualityFlags & Q_QUICK_COLOURS) {
        // The image is released separately from the other kind data. By now Parse_Pattern_Body has
        // already dealt with an image that the new kind replaced, so the one found here is the one
        // the pattern still holds.
        if (kind == BITMAP_PATTERN || kind == IMAGE_PATTERN) Destroy_Image(tpat->Vals.image);
        Destroy_TPat_Kind_Data(tpat);
        tpat->type = PLAIN_PATTERN;
        static_cast<Pigment*>(tpat)->colour = c;
      }
      return true;
    }
    case MORTAR_TOKEN:
      if (kind != BRICK_PATTERN) Keyword_Conflict_Error("mortar", "non-brick");
      // The stored width is 0.002 below the one written: mortar 0.5 is kept as 0.498, which
      // matches the default set with the brick kind.
      tpat->Vals.Brick.Mortar = static_cast<float>(Parse_Float() - 0.002);
      return true;
    case BRICK_SIZE_TOKEN:
      if (kind != BRICK_PATTERN) Keyword_Conflict_Error("brick_size", "non-brick");
      Parse_Vector(tpat->Vals.Brick.Brick_Size);
      return true;
    case AGATE_TURB_TOKEN:
      if (kind != AGATE_PATTERN) Keyword_Conflict_Error("agate_turb", "non-agate");
      tpat->Vals.Agate_Turb_Scale = static_cast<float>(Parse_Float());
      // As with the agate kind itself, this only makes sure that a turbulence warp ends the list.
      last_turbulence_warp(&tpat->warps);
      return true;
    case CONTROL0_TOKEN:
      if (kind != QUILTED_PATTERN) Keyword_Conflict_Error("control0", "this normal");
      tpat->Vals.Quilted.Control0 = static_cast<float>(Parse_Float());
      return true;
    case CONTROL1_TOKEN:
      if (kind != QUILTED_PATTERN) Keyword_Conflict_Error("control1", "this normal");
      tpat->Vals.Quilted.Control1 = static_cast<float>(Parse_Float());
      return true;
    case INTERPOLATE_TOKEN:
      if (kind != DENSITY_FILE_PATTERN) Keyword_Conflict_Error("interpolate", "non-density_file");
      // Vals.Density_File may be used only because the kind was checked just above; the same holds
      // for each kind-specific field in the cases around it.
      tpat->Vals.Density_File->interpolation = int_part(Parse_Float());
      return true;
    case OFFSET_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (kind != CRACKLE_PATTERN) Keyword_Context_Error("offset", "crackle");
      tpat->Vals.Crackle.offset = Parse_Float();
      return true;
    case FORM_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (kind != CRACKLE_PATTERN) Keyword_Context_Error("form", "crackle");
      Parse_Vector(tpat->Vals.Crackle.form);
      return true;
    case SOLID_TOKEN:
      // The same token is also a kind keyword. It is read as a kind when it comes first in the
      // body, and reaches this case only when it follows the kind, where it belongs to crackle
      // alone.
      Check_Unofficial_Version(LEVEL_030);
      if (kind != CRACKLE_PATTERN) Keyword_Context_Error("solid", "crackle");
      tpat->Vals.Crackle.IsSolid = 1;
      return true;
    case METRIC_TOKEN: {
      Check_Unofficial_Version(LEVEL_030);
      if (kind != FACETS_PATTERN && kind != CRACKLE_PATTERN) Keyword_Context_Error("metric", "facets or crackle");
      // A whole vector is read for both kinds, but only its X component is used.
      Vector metric;
      Parse_Vector(metric);
      // Facets accepts any number, while crackle insists on a positive one. That test is written
      // as a negated comparison so that NaN is refused as well.
      if (kind == FACETS_PATTERN) {
        tpat->Vals.Facets.Metric = metric[X];
      } else {
        // The distances are taken to the power 1 / metric.
        if (!(metric[X] > 0.0)) Fatal_Error("crackle metric must be greater than 0.");
        tpat->Vals.Crackle.metric = metric[X];
      }
      return true;
    }
    case COORDS_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (kind != FACETS_PATTERN) Keyword_Context_Error("coords", "facets");
      tpat->Vals.Facets.Coords = Parse_Float();
      return true;
    case SIZE_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (kind != FACETS_PATTERN) Keyword_Context_Error("size", "facets");
      tpat->Vals.Facets.Size = Parse_Float();
      return true;
    case FRACTAL_EXTERIOR_TYPE_TOKEN:
    case FRACTAL_INTERIOR_TYPE_TOKEN: {
      // Noted before anything else is read, because the numbers that follow overwrite
      // CurrentToken.
      const bool exterior = CurrentToken.Token_Id == FRACTAL_EXTERIOR_TYPE_TOKEN;
      Check_Unofficial_Version(LEVEL_030);
      if (!Is_Fractal_Pattern(kind))
        Keyword_Conflict_Error(exterior ? "fractal_exterior_type" : "fractal_interior_type", "non-fractal pattern");
      const int type = int_part(Parse_Float());
      Skip_Optional_Comma();
      const double factor = Parse_Float();
      auto& f = tpat->Vals.Fractal;
      // The type is stored in 16 bits, so it is clamped first instead of being left to wrap: 40000
      // is kept as 32767.
      const int16_t stored = static_cast<int16_t>(type < -32768 ? -32768 : (type > 32767 ? 32767 : type));
      if (exterior) {
        f.exterior_type = stored;
        f.efactor = factor;
      } else {
        f.interior_type = stored;
        f.ifactor = factor;
      }
      return true;
    }
    case ACCURACY_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      if (mode != NORMAL_MODE) Fatal_Error("delta can only be used with normal patterns.\n");
      static_cast<Tnormal*>(tpat)->accuracy = static_cast<float>(Parse_Float());
      return true;
    case NO_BUMP_SCALE_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      tpat->flags |= DONT_SCALE_BUMPS_FLAG;
      return true;
    default:
      Unget_Token();
      return false;
  }
}

// A new warp's own transformations, composed into its warp transform.
void parse_warp_transformations(Warp* w) {
  // Transformations are composed in the order written, each on top of those before it, until a
  // token that is none is met and pushed back.
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id != ROTATE_TOKEN && id != SCALE_TOKEN && id != TRANSLATE_TOKEN && id != MATRIX_TOKEN &&
        id != TRANSFORM_TOKEN && id != TRANSFORM_ID_TOKEN) {
      Unget_Token();
      return;
    }
    Check_Unofficial_Version(LEVEL_070);
    // Created only at the first transformation, so a warp without any keeps a null warp_transform.
    if (w->warp_transform == nullptr) w->warp_transform = Create_Transform();
    if (id == TRANSFORM_ID_TOKEN) {
      // This transform belongs to the declared identifier and is only read, so it must not be
      // freed. The one from Parse_Transform_Ref below is owned here and is.
      Compose_Transform(w->warp_transform, static_cast<const Transform*>(CurrentToken.Data));
      continue;
    }
    if (id == TRANSFORM_TOKEN) {
      Transform* parsed = Parse_Transform_Ref();
      Compose_Transform(w->warp_transform, parsed);
      MEM_FREE(parsed);
      continue;
    }
    Vector v;
    Transform t;
    if (id == MATRIX_TOKEN) {
      Matrix m;
      Parse_Matrix_12(m);
      Matrix_To_Transform(&t, m);
    } else if (id == SCALE_TOKEN) {
      Parse_Scale_Vector(v);
      Scaling_Transform(&t, v);
    } else {
      Parse_Vector(v);
      if (id == ROTATE_TOKEN)
        Rotation_Transform(&t, v);
      else
        Translation_Transform(&t, v);
    }
    Compose_Transform(w->warp_transform, &t);
  }
}

// The options may come in any order or be missing, in which case the value already in the warp
// stays. Octaves are clamped as for the plain modifier.
void parse_turbulence_options(Turbulence_Warp_Data& t) {
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case OCTAVES_TOKEN: {
        int octaves = int_part(Parse_Float());
        if (octaves < 1) octaves = 1;
        if (octaves > MAX_OCTAVES) octaves = MAX_OCTAVES;
        t.octaves = octaves;
        continue;
      }
      case OMEGA_TOKEN: t.omega = static_cast<float>(Parse_Float()); continue;
      case LAMBDA_TOKEN: t.lambda = static_cast<float>(Parse_Float()); continue;
      default: Unget_Token(); return;
    }
  }
}

void parse_repeat_warp(Warp* w) {
  Repeat_Warp_Data& r = w->Vals.Repeat;
  Vector v;
  Parse_Vector(v);
  // Exactly one component may be non-zero; its index becomes the axis and its value the width. For
  // example, <0, 2, 0> gives axis 1 and width 2, while <1, 2, 0> stops with an error. An axis of
  // -1 means none found so far.
  for (int i = 0; i < 3; i++) {
    if (v[i] == 0.0) continue;
    if (r.axis != -1) Fatal_Error("Can only repeat along 1 axis.");
    r.axis = i;
    r.width = static_cast<float>(v[i]);
  }
  if (r.axis == -1) Fatal_Error("No axis specified in repeat.");
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case OFFSET_TOKEN: Parse_Vector(r.offset); continue;
      case FLIP_TOKEN:
        Parse_Vector(r.flip);
        // Turns the flags into factors: any non-zero component becomes -1 and zero becomes 1, so
        // <1, 0, 0> is stored as <-1, 1, 1>.
        for (int i = 0; i < 3; i++) r.flip[i] = r.flip[i] != 0.0 ? -1.0 : 1.0;
        continue;
      default: Unget_Token(); return;
    }
  }
}

void parse_black_hole_warp(Warp* w) {
  Black_Hole_Warp_Data& b = w->Vals.Black_Hole;
  Parse_Vector(b.center);
  Skip_Optional_Comma();
  b.radius = Parse_Float();
  // The square and the inverse are derived from the radius here and must change together with it.
  // A zero radius gets an inverse of 0 instead of a division by zero.
  b.radius_squared = b.radius * b.radius;
  b.inverse_radius = b.radius != 0.0 ? 1.0 / b.radius : 0.0;
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case STRENGTH_TOKEN: b.strength = Parse_Float(); continue;
      case FALLOFF_TOKEN: b.falloff = Parse_Float(); continue;
      case INVERSE_TOKEN: b.inverse = 1; continue;
      case TYPE_TOKEN: b.type = static_cast<uint16_t>(int_part(Parse_Float())); continue;
      case REPEAT_TOKEN:
        Parse_Vector(b.repeat);
        b.repeat_on = 1;
        // The check uses both the repeat and the uncertainty, and either can be written first, so
        // it is run after each of them. While no repeat has been read it returns at once.
        Check_Black_Hole_Repeat(w);
        continue;
      case TURBULENCE_TOKEN:
        Parse_Vector(b.uncertainty);
        b.uncertainty_on = 1;
        Check_Black_Hole_Repeat(w);
        continue;
      default: Unget_Token(); return;
    }
  }
}

void parse_mapping_options(Mapping_Warp_Data& m, bool toroidal) {
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case ORIENTATION_TOKEN:
        Parse_Vector(m.orientation);
        normalise_if_possible(m.orientation);
        continue;
      case DIST_EXP_TOKEN: m.dist_exp = Parse_Float(); continue;
      case MAJOR_RADIUS_TOKEN:
        // Only the toroidal warp has a major radius. For the others the keyword is pushed back and
        // ends the options, so the statement fails at its closing brace.
        if (!toroidal) {
          Unget_Token();
          return;
        }
        m.major_radius = Parse_Float();
        continue;
      default: Unget_Token(); return;
    }
  }
}

void parse_displace_warp(Warp* w) {
  Displace_Warp_Data& d = w->Vals.Displace;
  Expect_Open_Brace();
  {
    // The pigment may be displaced in turn: a level of its own.
    const Pattern_Nesting_Scope nesting("displace");
    Parse_Pigment_Body(&d.pigment);
    // Catches the depth that a named pigment brings along without being parsed here, just as for
    // pigment_pattern.
    Check_Pattern_Nesting(Pattern_Level(Pigment_Nesting(d.pigment)));
  }
  Post_Pigment(d.pigment);
  Get_Token();
  if (CurrentToken.Token_Id == TYPE_TOKEN) {
    const int type = int_part(Parse_Float());
    if (type != 0 && type != 1) Fatal_Error("\nOnly 0 and 1 allowed for type.\n");
    d.displace_type = type;
    // Only type 1 reads a step, and it may be left out; 0.05 is used then.
    if (type == 1) {
      Skip_Optional_Comma();
      d.step = Allow_Float(0.05);
    }
  } else {
    Unget_Token();
  }
  Expect_Close_Brace();
}

}  // namespace

// Returns the classic turbulence warp at the end of the list, adding one there if the last warp is
// of another kind. An empty list gets it as its first element. A classic warp further up is not
// reused: with turbulence followed by a repeat warp, a second turbulence warp is added at the end.
// The list owns the result, which is never null.
Warp* last_turbulence_warp(Warp** warps) {
  Warp** link = warps;
  while (*link != nullptr && (*link)->next != nullptr) link = &(*link)->next;
  if (*link != nullptr && (*link)->kind == CLASSIC_TURB_WARP) return *link;
  Warp* w = Create_Warp(CLASSIC_TURB_WARP);
  if (*link == nullptr)
    *link = w;
  else
    (*link)->next = w;
  return w;
}

void Parse_Fractal_Kind(TPATTERN* tpat, int token_id) {
  uint16_t kind = MANDEL_PATTERN;
  bool julia = false;
  switch (token_id) {
    case MANDEL_TOKEN: kind = MANDEL_PATTERN; break;
    case MANDEL3_TOKEN: kind = MANDEL3_PATTERN; break;
    case MANDEL4_TOKEN: kind = MANDEL4_PATTERN; break;
    case MAGNET1M_TOKEN: kind = MAGNET1M_PATTERN; break;
    case MAGNET2M_TOKEN: kind = MAGNET2M_PATTERN; break;
    case JULIA_TOKEN: kind = JULIA_PATTERN; julia = true; break;
    case JULIA3_TOKEN: kind = JULIA3_PATTERN; julia = true; break;
    case JULIA4_TOKEN: kind = JULIA4_PATTERN; julia = true; break;
    case MAGNET1J_TOKEN: kind = MAGNET1J_PATTERN; julia = true; break;
    case MAGNET2J_TOKEN: kind = MAGNET2J_PATTERN; julia = true; break;
    default: break;
  }
  // Only the julia kinds read a pair of numbers, and they read it before the iteration count, as
  // in julia <0.3, 0.5>, 20. For the others the parameter stays at zero.
  UV_Vector parameter{{0.0, 0.0}};
  if (julia) {
    Parse_UV_Vector(parameter);
    Skip_Optional_Comma();
  }
  Destroy_TPat_Kind_Data(tpat);
  // The count is parsed as an argument, hence before Init_Fractal_Pattern runs. The parameter is
  // stored afterwards, so that the initialisation cannot overwrite it.
  Init_Fractal_Pattern(tpat, kind, int_part(Parse_Float()));
  tpat->Vals.Fractal.Coord = parameter;
}

// Accepts three forms: a slope vector alone, one followed by an altitude vector, or both followed
// by a slope range and an altitude range. A comma after each vector announces the next part, so
// without it the token is pushed back and the remaining values stay zero.
void Parse_Slope_Pattern(TPATTERN* tpat) {
  Destroy_TPat_Kind_Data(tpat);
  tpat->type = SLOPE_PATTERN;
  auto& s = tpat->Vals.Slope;
  Parse_Vector(s.Slope_Vector);
  Make_Vector(s.Altit_Vector, 0.0, 0.0, 0.0);
  s.Slope_Low = s.Slope_Range = s.Altit_Low = s.Altit_Range = 0.0;
  Get_Token();
  if (CurrentToken.Token_Id == COMMA_TOKEN) {
    Parse_Vector(s.Altit_Vector);
    Get_Token();
    if (CurrentToken.Token_Id == COMMA_TOKEN) {
      UV_Vector range;
      Parse_UV_Vector(range);
      s.Slope_Low = range[U];
      // A range is kept as its low end and its width: <0.2, 0.7> becomes low 0.2 and range 0.5. A
      // width of zero is treated as no range at all, with the low end cleared too.
      s.Slope_Range = range[V] - range[U];
      if (s.Slope_Range == 0.0) {
        s.Slope_Low = 0.0;
        Parse_Warning(0, "Zero slope range, ignoring.");
      }
      Skip_Optional_Comma();
      Parse_UV_Vector(range);
      s.Altit_Low = range[U];
      s.Altit_Range = range[V] - range[U];
      if (s.Altit_Range == 0.0) {
        s.Altit_Low = 0.0;
        Parse_Warning(0, "Zero gradient range, ignoring.");
      }
    } else {
      Unget_Token();
    }
  } else {
    Unget_Token();
  }
  // The lengths are taken before the vectors are scaled to unit length, because the weights below
  // depend on them.
  const double slope_length = VLength(s.Slope_Vector);
  const double altitude_length = VLength(s.Altit_Vector);
  if (slope_length != 0.0) VScaleEq(s.Slope_Vector, 1.0 / slope_length);
  if (altitude_length != 0.0) VScaleEq(s.Altit_Vector, 1.0 / altitude_length);
  const double sum = slope_length + altitude_length;
  if (sum == 0.0) Fatal_Error("Zero length for both slope and gradient.");
  // The relative lengths of the two vectors as written decide their weights, which add up to 1: a
  // slope vector of length 3 with an altitude vector of length 1 gives 0.75 and 0.25. The check
  // just above keeps this from dividing by zero.
  s.Slope_Len = static_cast<float>(slope_length / sum);
  s.Altit_Len = 1.0f - s.Slope_Len;
  // A direction exactly along an axis is read straight from that component.
  auto axis_code = [](const Vector& d) -> int16_t {
    // The code is the axis number counted from 1, with the sign of the direction: +X gives 1, -Y
    // gives -2 and +Z gives 3. Zero means no single axis, which includes a zero vector.
    for (int i = 0; i < 3; i++) {
      if (d[i] == 1.0) return static_cast<int16_t>(i + 1);
      if (d[i] == -1.0) return static_cast<int16_t>(-(i + 1));
    }
    return 0;
  };
  // Must come after the scaling, since the test looks for components of exactly 1 or -1: <0, -2,
  // 0> matches only once it has become <0, -1, 0>.
  s.Slope_Base = axis_code(s.Slope_Vector);
  s.Altit_Base = axis_code(s.Altit_Vector);
}

void Parse_Pattern_Body(TPATTERN* tpat, int mode) {
  // An image held on entry is released once, when another kind or a new image replaces it.
  auto holds_image = [](const TPATTERN* t) { return t->type == BITMAP_PATTERN || t->type == IMAGE_PATTERN; };
  // The pointer is kept before the kind is parsed, since the new kind may overwrite the place
  // where it is stored.
  Image* entry_image = holds_image(tpat) ? tpat->Vals.image : nullptr;
  // The kind is optional, so the result is ignored: a pattern copied from a named one may be
  // followed by modifiers alone and then keeps its kind.
  parse_pattern_kind(tpat, mode);
  if (entry_image != nullptr && (!holds_image(tpat) || tpat->Vals.image != entry_image)) Destroy_Image(entry_image);
  if (mode == NORMAL_MODE) {
    // The strength may follow the kind directly: "bumps 0.5" or "bumps, 0.5".
    Skip_Optional_Comma();
    Tnormal* tnormal = static_cast<Tnormal*>(tpat);
    // Without a number the present strength is offered as the default and so is kept.
    tnormal->amount = static_cast<float>(Allow_Float(tnormal->amount));
  }
  // The loop ends at the first token that is no modifier. That token is still unread, and the
  // caller checks that it is the bracket, brace or point it expects.
  while (parse_pattern_modifier(tpat, mode)) {
  }
  // Both checks have to wait until the modifiers are done, because the map itself arrives as one
  // of them.
  if (tpat->type == AVERAGE_PATTERN && tpat->blend_map == nullptr) Fatal_Error("Average must have map.");
  if (mode == TEXTURE_MODE && tpat->type != PLAIN_PATTERN && tpat->blend_map == nullptr)
    Fatal_Error("Patterned texture must have texture_map.");
}

void Parse_Pigment_Body(Pigment** pigment) {
  Get_Token();
  if (CurrentToken.Token_Id == PIGMENT_ID_TOKEN) {
    // The named pigment is copied, so the modifiers that follow change this pigment and leave the
    // declared one as it was.
    Destroy_Pigment(*pigment);
    *pigment = Copy_Pigment(static_cast<const Pigment*>(CurrentToken.Data));
  } else {
    Unget_Token();
  }
  // Runs in both cases: on top of the copy, or on top of whatever the caller put into the pigment.
  // The pointer must therefore not be null unless a named pigment follows.
  Parse_Pattern_Body(*pigment, PIGMENT_MODE);
  if (CheckPigmentType && (*pigment)->type == NO_PATTERN)
    Parse_Warning(UNSPECIFIED_PIGMENT_LEVEL, "Pigment type unspecified or not 1st item.");
}


// Reads a braced map, which is either one declared map or a series of entries in square brackets,
// and returns a map the caller owns. The pattern kind matters only for average, whose entries may
// leave out their number.
Blend_Map* Parse_Blend_Map(int type, int pattern_kind) {
  // The entries of a map of pigments, normals or textures are read one pattern level deeper.
  std::optional<Pattern_Nesting_Scope> nesting;
  // The scope is held in an optional so that it can be opened conditionally and still last until
  // the function returns.
  if (holds_patterns(type)) nesting.emplace(map_keyword(type));
  Expect_Open_Brace();
  Get_Token();
  const int id = CurrentToken.Token_Id;
  if (id == COLOUR_MAP_ID_TOKEN || id == PIGMENT_MAP_ID_TOKEN || id == NORMAL_MAP_ID_TOKEN ||
      id == SLOPE_MAP_ID_TOKEN || id == TEXTURE_MAP_ID_TOKEN || id == DENSITY_MAP_ID_TOKEN) {
    Blend_Map* named = static_cast<Blend_Map*>(CurrentToken.Data);
    if (named->Type != type) Fatal_Error("Wrong identifier type\n");
    // A declared map was parsed elsewhere, so its own depth was not counted from here. The levels
    // recorded in it are checked against the present nesting before it is copied.
    if (named->Nesting_Levels > 0) Check_Pattern_Nesting({named->Nesting_Levels, named->Nesting_Patterns});
    Blend_Map* map = Copy_Blend_Map(named);
    Expect_Close_Brace();
    return map;
  }
  Unget_Token();
  if (type != PIGMENT_TYPE && type != NORMAL_TYPE && type != TEXTURE_TYPE && type != SLOPE_TYPE &&
      type != DENSITY_TYPE)
    Fatal_Error("Type not implemented yet.");

  EntryList list;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != LEFT_SQUARE_TOKEN) {
      Unget_Token();
      break;
    }
    // Checked before the next slot is touched, since the entry array has a fixed size.
    if (list.count >= MAX_BLEND_MAP_ENTRIES) Fatal_Error("Blend_Map too long");
    Blend_Map_Entry& e = list.entries[list.count];
    // In an average map the number is a weight and defaults to 1; in other maps it is the entry's
    // position and must be given.
    e.Value = static_cast<float>(pattern_kind == AVERAGE_PATTERN ? Allow_Float(1.0) : Parse_Float());
    Skip_Optional_Comma();
    switch (type) {
      case PIGMENT_TYPE:
        e.Vals.Pigment = Create_Pigment();
        list.count++;
        Parse_Pigment_Body(&e.Vals.Pigment);
        break;
      case NORMAL_TYPE:
        e.Vals.Tnormal = nullptr;
        list.count++;
        Parse_Normal_Body(&e.Vals.Tnormal);  // starts from the default normal
        break;
      case TEXTURE_TYPE:
        e.Vals.Texture = nullptr;
        list.count++;
        // A texture body returns its result, while the pigment, normal and density readers work
        // through the pointer they are given.
        e.Vals.Texture = Parse_Texture_Body();
        break;
      case DENSITY_TYPE:
        e.Vals.Pigment = nullptr;
        list.count++;
        Parse_Density_Body(&e.Vals.Pigment);
        break;
      default:
        // Only slope maps get here, since the other types were handled above or refused before the
        // loop. Their entries are pairs of numbers, not patterns.
        Parse_UV_Vector(e.Vals.Point_Slope);
        list.count++;
        break;
    }
    expect(RIGHT_SQUARE_TOKEN);
  }
  if (list.count == 0) Fatal_Error("Must have at least one entry in map.");
  Blend_Map* map = make_map(list, type);
  Expect_Close_Brace();
  return map;
}

// Reads up to count entries without brackets or numbers and fills the rest from defaults, so the
// map always has one entry per cell. For checker with a single colour, entry 0 is that colour and
// entry 1 comes from the default map. The result is null only for a normal list that gives no
// entry.
Blend_Map* Parse_Blend_List(int count, const Blend_Map* default_map, int type) {
  if (count > MAX_BLEND_MAP_ENTRIES) count = MAX_BLEND_MAP_ENTRIES;
  Get_Token();
  // A pigment list is one of colours unless it starts with a pigment.
  if (type == PIGMENT_TYPE && CurrentToken.Token_Id != PIGMENT_TOKEN) type = COLOUR_TYPE;
  Unget_Token();

  EntryList list;
  while (list.count < count) {
    Get_Token();
    Blend_Map_Entry& e = list.entries[list.count];
    // The value is the entry's own index, 0, 1, 2 and so on, matching the cell numbers the list
    // kinds produce.
    e.Value = static_cast<float>(list.count);
    const int id = CurrentToken.Token_Id;
    if (type == PIGMENT_TYPE && id == PIGMENT_TOKEN) {
      e.Vals.Pigment = Create_Pigment();
      list.count++;
      // Here each entry has its own keyword and braces, unlike the bracketed entries of
      // Parse_Blend_Map, where the body stands alone.
      Expect_Open_Brace();
      Parse_Pigment_Body(&e.Vals.Pigment);
      Expect_Close_Brace();
    } else if (type == NORMAL_TYPE && id == NORMAL_TOKEN) {
      e.Vals.Tnormal = copy_of_default_normal();
      list.count++;
      Expect_Open_Brace();
      Parse_Normal_Body(&e.Vals.Tnormal);
      Expect_Close_Brace();
    } else if (type == TEXTURE_TYPE && id == TEXTURE_TOKEN) {
      e.Vals.Texture = nullptr;
      list.count++;
      Expect_Open_Brace();
      e.Vals.Texture = Parse_Texture_Body();
      Expect_Close_Brace();
    } else if (type == DENSITY_TYPE && id == DENSITY_TOKEN) {
      e.Vals.Pigment = nullptr;
      list.count++;
      Expect_Open_Brace();
      Parse_Density_Body(&e.Vals.Pigment);
      Expect_Close_Brace();
    } else if (type == COLOUR_TYPE && token_starts_colour()) {
      // The token that was tested is the start of the colour, so it goes back first.
      Unget_Token();
      Parse_Colour(e.Vals.Colour);
      list.count++;
    } else {
      // Any token that starts no entry of the chosen type ends the list, so a list may be short or
      // empty. The type does not change midway: a pigment statement inside a colour list ends it.
      Unget_Token();
      break;
    }
    Skip_Optional_Comma();
  }
  // A normal list that names no normal leaves the pattern's own gradient.
  if (type == NORMAL_TYPE && list.count == 0) return nullptr;
  // Entries not given come from the defaults.
  for (; list.count < count; list.count++) {
    Blend_Map_Entry& e = list.entries[list.count];
    e.Value = static_cast<float>(list.count);
    // The default maps hold colours. An index beyond the end of the default map gets a colour of
    // all zeros instead of a read outside its entries.
    const Colour fallback = list.count < default_map->Number_Of_Entries
                                ? default_map->Blend_Map_Entries[list.count].Vals.Colour
                                : Colour{{0, 0, 0, 0, 0}};
    switch (type) {
      case PIGMENT_TYPE:
        e.Vals.Pigment = Create_Pigment();
        // The default is a bare colour, so it is wrapped in a plain pigment to fit a map of
        // pigments.
        e.Vals.Pigment->type = PLAIN_PATTERN;
        e.Vals.Pigment->colour = fallback;
        break;
      case NORMAL_TYPE: e.Vals.Tnormal = copy_of_default_normal(); break;
      case TEXTURE_TYPE: e.Vals.Texture = Copy_Textures(DefaultTexture); break;
      // A density not given holds none of the medium there.
      case DENSITY_TYPE:
        e.Vals.Pigment = Create_Pigment();
        e.Vals.Pigment->type = PLAIN_PATTERN;
        break;
      default: e.Vals.Colour = fallback; break;
    }
  }
  return make_map(list, type);
}

// Makes the repeat cell large enough to hold the black hole, changing the warp in place. Calling
// it again with the same values changes nothing more, so it can be run after each option that
// affects it.
void Check_Black_Hole_Repeat(Warp* warp) {
  Black_Hole_Warp_Data& b = warp->Vals.Black_Hole;
  if (!b.repeat_on) return;
  static const char* const axis_names[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; i++) {
    // Axes with a zero or negative repeat are skipped, and so is NaN, because the comparison is
    // negated.
    if (!(b.repeat[i] > 0.0)) continue;
    // The centre is moved in so that the hole does not reach below the cell's lower edge at 0.
    if (b.center[i] < b.radius) b.center[i] = b.radius;
    // With centre 0.2, radius 0.5 and uncertainty 0.1, the centre first becomes 0.5 and the needed
    // size is 0.1 + 0.5 + 0.5 = 1.1. A repeat of 1 is then raised to 1.1, with a warning.
    const double needed = b.uncertainty[i] + b.radius + b.center[i];
    if (needed > b.repeat[i]) {
      b.repeat[i] = needed;
      Warning(0, "Black Hole repeat vector %s too small ; increased to %g\n", axis_names[i], needed);
    }
    // Reached with a tiny repeat only when the hole itself needs hardly any room; otherwise the
    // step above has already raised it. Zero switches repetition off along that axis.
    if (b.repeat[i] < MIN_BLACK_HOLE_REPEAT) {
      b.repeat[i] = 0.0;
      Warning(0, "Black Hole repeat vector %s is less than %f ; ignored\n", axis_names[i], MIN_BLACK_HOLE_REPEAT);
    }
  }
}

// Reads a single warp with its options and transformations, without the surrounding braces, which
// are up to the caller.
void Parse_Warp_List(Warp** warps) {
  Get_Token();
  Warp* w = nullptr;
  switch (CurrentToken.Token_Id) {
    case TURBULENCE_TOKEN:
      w = Create_Warp(EXTRA_TURB_WARP);
      Parse_Vector(w->Vals.Turb.turbulence);
      parse_turbulence_options(w->Vals.Turb);
      break;
    case REPEAT_TOKEN:
      w = Create_Warp(REPEAT_WARP);
      parse_repeat_warp(w);
      break;
    case BLACK_HOLE_TOKEN:
      w = Create_Warp(BLACK_HOLE_WARP);
      parse_black_hole_warp(w);
      break;
    case PLANAR_TOKEN: {
      w = Create_Warp(PLANAR_WARP);
      Vector normal;
      // The orientation and the distance come together or not at all: once a vector is given, the
      // number after it is required. With neither, the values from Create_Warp stand.
      if (Allow_Vector(normal)) {
        normalise_if_possible(normal);
        w->Vals.Mapping.orientation = normal;
        Skip_Optional_Comma();
        w->Vals.Mapping.dist_exp = Parse_Float();
      }
      break;
    }
    case SPHERICAL_TOKEN:
      w = Create_Warp(SPHERICAL_WARP);
      parse_mapping_options(w->Vals.Mapping, false);
      break;
    case CYLINDRICAL_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      w = Create_Warp(CYLINDRICAL_WARP);
      parse_mapping_options(w->Vals.Mapping, false);
      break;
    case TOROIDAL_TOKEN:
      w = Create_Warp(TOROIDAL_WARP);
      parse_mapping_options(w->Vals.Mapping, true);
      break;
    case RESET_CHILDREN_TOKEN:
      Check_Unofficial_Version(LEVEL_030);
      w = Create_Warp(RESET_CHILDREN_WARP);
      break;
    case DISPLACE_TOKEN:
      Check_Unofficial_Version(LEVEL_060);
      w = Create_Warp(DISPLACE_WARP);
      parse_displace_warp(w);
      break;
    default: Expected_Error("warp type");
  }
  parse_warp_transformations(w);
  // New warps go to the front, so the list runs from the last one written to the first: A followed
  // by B is stored as B, A. A turbulence warp at the end, kept there by last_turbulence_warp,
  // stays at the end.
  w->next = *warps;
  *warps = w;
}

// Reads a bracketed pattern and a point, and returns the pattern's value there as a number. The
// pattern exists only during this call.
double Eval_Pattern_Function() {
  TPATTERN* tpat = MEM_NEW(TPATTERN, "TPATTERN");
  Init_TPat_Fields(tpat);
  expect(LEFT_PAREN_TOKEN);
  // In this mode the list kinds read no entries and the map modifiers are refused, because only
  // the pattern's value is wanted.
  Parse_Pattern_Body(tpat, EVAL_PATTERN_MODE);
  Skip_Optional_Comma();
  Vector point;
  Parse_Vector(point);
  expect(RIGHT_PAREN_TOKEN);
  Vector warped;
  // The warps are applied to the point first, and the pattern is evaluated at the moved point;
  // leaving this out would ignore turbulence and every other warp in the list.
  Warp_Point(warped, point, tpat, 0);
  const double value = Evaluate_TPat(tpat, warped, nullptr);
  // Destroy_TPat releases what the pattern holds, and MEM_FREE then releases the structure itself,
  // so the order matters.
  Destroy_TPat(tpat);
  MEM_FREE(tpat);
  return value;
}

void Eval_Pigment_Function(Vector& result) {
  Pigment* pigment = Create_Pigment();
  expect(LEFT_PAREN_TOKEN);
  Get_Token();
  // Both forms are accepted: a full pigment statement with braces, or just its body.
  if (CurrentToken.Token_Id == PIGMENT_TOKEN) {
    Expect_Open_Brace();
    Parse_Pigment_Body(&pigment);
    Expect_Close_Brace();
  } else {
    Unget_Token();
    Parse_Pigment_Body(&pigment);
  }
  // The pigment must be completed before it is evaluated, and only after its whole body has been
  // read.
  Post_Pigment(pigment);
  Skip_Optional_Comma();
  Vector point;
  Parse_Vector(point);
  expect(RIGHT_PAREN_TOKEN);
  Colour colour;
  Compute_Pigment(colour, pigment, point, nullptr);
  Destroy_Pigment(pigment);
  // Only red, green and blue fit into the vector; the colour's other two components are dropped.
  Make_Vector(result, colour[pRED], colour[pGREEN], colour[pBLUE]);
}

void Vwarp_Function(Vector& result) {
  Check_Unofficial_Version(LEVEL_060);
  TPATTERN* tpat = MEM_NEW(TPATTERN, "TPATTERN");
  Init_TPat_Fields(tpat);
  // The pattern serves only to carry the warp list. Its kind is set, but its value is never
  // evaluated.
  tpat->type = BOZO_PATTERN;
  expect(LEFT_PAREN_TOKEN);
  Vector point;
  Parse_Vector(point);
  Skip_Optional_Comma();
  // The point comes before the warp here, and exactly one warp is read, without the warp keyword
  // or braces.
  Parse_Warp_List(&tpat->warps);
  expect(RIGHT_PAREN_TOKEN);
  Warp_Point(result, point, tpat, 0);
  Destroy_TPat(tpat);
  MEM_FREE(tpat);
}
