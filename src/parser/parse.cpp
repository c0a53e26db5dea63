/*
 * Reads one frame of a scene into the global Frame and later takes that frame down again.
 * Parse_Scene_Frame sets up the brace stack, the default camera and the default texture, then
 * Parse_Frame_Items loops over the top-level statements, filling Frame directly or handing the
 * token to another parser. The brace, separator and number-list helpers work on the shared
 * CurrentToken and push back an optional token that is absent. Destroy_Frame_Contents has to come
 * before the next parse, because Init_Frame_Defaults drops the old fog, rainbow, glow and media
 * pointers without freeing them.
 */
#include "parser/parse.h"

#include <cstdio>
#include <ctime>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "parser/atmosphere_statements.h"
#include "parser/builtins.h"
#include "parser/camera_statement.h"
#include "parser/global_settings.h"
#include "parser/glow_statement.h"
#include "parser/label_statements.h"
#include "parser/maps_statements.h"
#include "parser/arrays.h"
#include "parser/media_statements.h"
#include "parser/object_statements.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/parse_error.h"
#include "parser/splines.h"
#include "parser/symbols.h"
#include "parser/tokenizer.h"
#include "shading/atmosphere.h"
#include "shading/glow.h"
#include "shading/light_source.h"
#include "shading/media.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/trace_levels.h"
#include "shapes/csg.h"

// Keywords of the blocks now open, the innermost at BraceTop. Slot 0 is never filled, because
// BraceTop goes up before each store.
int* BraceStack = nullptr;
int BraceTop = 0;
short CheckPigmentType = 0;
int MotionBlurInScene = 0;
// Result of the latest Parse_Float_List. The next call overwrites it, so values needed longer have
// to be copied out.
double FloatList[FLOAT_LIST_SIZE];
Camera* DefaultCamera = nullptr;
Texture* DefaultTexture = nullptr;

namespace {

// Resets the pointer as well, so a second call does nothing: Parse_Scene_Frame frees the stack at
// its end and Destroy_Frame_Contents tries again for a parse that never got there.
void free_brace_stack() {
  if (BraceStack != nullptr) MEM_FREE(BraceStack);
  BraceStack = nullptr;
  BraceTop = 0;
}

// A directive word written without its # at the top level.
void undecorated_directive(int id) {
  // The word has already been read as a plain token; it goes back so that Parse_Directive finds
  // it.
  Unget_Token();
  if (id == DECLARE_TOKEN) Parse_Warning(299, "Should have '#' before 'declare'.");
  else if (id == INCLUDE_TOKEN) Parse_Warning(299, "Should have '#' before 'include'.");
  Parse_Directive(0);
  while (CurrentToken.Look_Ahead && Run_Pending_Directive_Token(id == DECLARE_TOKEN)) {
  }
}

// Stays silent below language version 300; the setting itself is still read and applied by the
// caller.
void Global_Setting_Outside_Warning(int keyword) {
  if (Options.LanguageVersion < 300) return;
  Warning(0, "%s:%d: warning: '%s' should be in 'global_settings{...}' statement.\n",
          CurrentToken.Filename != nullptr ? CurrentToken.Filename : "", CurrentToken.Token_Line_No + 1,
          Token_Keyword_Text(keyword));
}

// A kept object outlives what it pointed at in its frame: the frame's glows, and the
// object a light found blocking it last.
void forget_frame(SceneObject* object) {
  // Only the object's own array is released. The glows belong to the frame, and
  // Destroy_Frame_Contents has destroyed them before it calls this.
  if (object->Glows != nullptr) MEM_FREE(object->Glows);
  object->Glows = nullptr;
  object->Glow_Count = 0;
  if (object->Type & LIGHT_SOURCE_OBJECT) static_cast<LightSource*>(object)->Shadow_Cached_Object = nullptr;
  // Children carry the same pointers, so the whole tree is walked.
  if (object->Type & COMPOUND_OBJECT)
    for (SceneObject* child = static_cast<CompoundObject*>(object)->Children; child != nullptr; child = child->Sibling)
      forget_frame(child);
}

// The integer part of a float, held to the int range.
int parse_int() {
  const double v = Parse_Float();
  // Written as a negated comparison so that NaN also ends here, giving the lowest int. Both limits
  // are tested before the cast, which is undefined for values outside the int range. For example,
  // 3e9 gives 2147483647 and -2.7 gives -2.
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

// Leaves Frame.objects alone, since labelled objects kept from the previous frame are still linked
// there. DefaultCamera has to be set up before this call if the frame is to start from it.
void Init_Frame_Defaults() {
  if (Frame.camera != nullptr) Destroy_Camera(Frame.camera);
  // A frame placed in memory (no parse, so no default camera) gets a fresh camera.
  Frame.camera = DefaultCamera != nullptr ? Copy_Camera(DefaultCamera) : Create_Camera();
  Frame.light_count = 0;
  Frame.light_sources = nullptr;
  Frame.glows = nullptr;
  Frame.glow_count = 0;
  Frame.atmosphere_ior = 1.0;
  Frame.atmosphere_dispersion = 1.0;
  Frame.antialias_threshold = Options.Antialias_Threshold;
  Make_ColourA(Frame.irid_wavelengths, 0.25f, 0.18f, 0.14f, 0, 0);
  Make_ColourA(Frame.background, 0, 0, 0, 0, 0);
  Make_ColourA(Frame.ambient_light, 1, 1, 1, 0, 0);
  Frame.atmosphere_media = nullptr;
  Frame.fogs = nullptr;
  Frame.rainbows = nullptr;
  Frame.sky_sphere = nullptr;
}

// Takes the current token as the block's keyword, so it has to be called before anything after
// that keyword is read.
void Expect_Open_Brace() { Expect_Open_Brace_Of(CurrentToken.Token_Id); }

void Expect_Open_Brace_Of(int keyword) {
  // The keyword is stored before the next token is read, so that both a missing "{" here and a
  // missing "}" later can name the block.
  BraceTop += 1;
  if (BraceTop >= BRACE_STACK_SIZE) {
    Parse_Warning(0, "Too many nested '{' braces.\n");
    // Blocks nested deeper than the stack share its last slot, 199, so an error there names the
    // latest of them.
    BraceTop = BRACE_STACK_SIZE - 1;
  }
  BraceStack[BraceTop] = keyword;
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_CURLY_TOKEN) {
    Where_Error();
    Error_Info("Missing { after %s, ", Token_Keyword_Text(BraceStack[BraceTop]));
    Found_Instead_Error();
  }
}

void Expect_Close_Brace() {
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_CURLY_TOKEN) {
    Where_Error();
    Error_Info("No matching } in %s,", Token_Keyword_Text(BraceStack[BraceTop]));
    Found_Instead_Error();
  }
  // The entry is dropped only after the check, because the error text above still needs it.
  BraceTop -= 1;
  if (BraceTop < 0) {
    Parse_Warning(0, "Possible '}' brace missmatch.");
    BraceTop = 0;
  }
}

void Skip_Optional_Comma() {
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
}

// A missing semicolon is accepted; from language version 310 on it draws a warning.
void Skip_Optional_Semicolon() {
  Get_Token();
  if (CurrentToken.Token_Id == SEMI_COLON_TOKEN) return;
  Unget_Token();
  if (Options.LanguageVersion >= 310)
    Parse_Warning(0, "All #version and #declares of float, vector, and color require semi-colon ';' at end.\n");
}

// Reads "<a, b, ...>" into FloatList and stores how many values came. At least one value is
// required, and a maximum outside 1 to 100 is taken as 100.
void Parse_Float_List(int maximum, int* count) {
  if (maximum <= 0 || maximum > FLOAT_LIST_SIZE) maximum = FLOAT_LIST_SIZE;
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_ANGLE_TOKEN) Expected_Token_Error(LEFT_ANGLE_TOKEN);
  int n = 0;
  for (;;) {
    FloatList[n++] = Parse_Float();
    // At the maximum no further comma is looked for, so a surplus value fails the ">" check below:
    // with a maximum of 3, "<1,2,3,4>" stops at the third comma with an error.
    if (n >= maximum) break;
    Get_Token();
    if (CurrentToken.Token_Id != COMMA_TOKEN) {
      // This is normally the ">", pushed back so that the check after the loop reads it in either
      // case.
      Unget_Token();
      break;
    }
  }
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_ANGLE_TOKEN) Expected_Token_Error(RIGHT_ANGLE_TOKEN);
  *count = n;
}

// Each case ends in continue, which goes on with the outer loop; only the end of the input
// returns.
void Parse_Frame_Items() {
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id == END_OF_FILE_TOKEN) return;
    switch (id) {
      case BACKGROUND_TOKEN:
        Expect_Open_Brace();
        Parse_Colour(Frame.background);
        Expect_Close_Brace();
        continue;
      case FOG_TOKEN: {
        Fog* fog = Parse_Fog_Body();
        // New fogs go to the head, so the list runs from the last one read to the first. Rainbows
        // are chained the same way.
        fog->next = Frame.fogs;
        Frame.fogs = fog;
        continue;
      }
      case RAINBOW_TOKEN: {
        Rainbow* rainbow = Parse_Rainbow_Body();
        rainbow->next = Frame.rainbows;
        Frame.rainbows = rainbow;
        continue;
      }
      case MEDIA_TOKEN:
        Parse_Media_Body(&Frame.atmosphere_media);
        continue;
      case GLOW_TOKEN: {
        Check_Unofficial_Version(60);
        Glow* glow = Create_Glow();
        Parse_Glow_Body(glow);
        Add_Glow(glow);
        continue;
      }
      case SKY_SPHERE_TOKEN: {
        Skysphere* sky = Parse_Sky_Sphere_Body();
        if (Frame.sky_sphere != nullptr) {
          Parse_Warning(0, "Only one sky-sphere allowed (last one will be used).");
          // The earlier sky sphere is owned by the frame and has to be freed before its pointer is
          // replaced.
          Destroy_Skysphere(Frame.sky_sphere);
        }
        Frame.sky_sphere = sky;
        // The pigments are completed only here, once the whole statement has been read.
        for (int i = 0; i < sky->count; i++) Post_Pigment(sky->pigments[i]);
        continue;
      }
      case DECLARE_TOKEN:
      case INCLUDE_TOKEN:
        undecorated_directive(id);
        continue;
      case MAX_TRACE_LEVEL_TOKEN:
        Global_Setting_Outside_Warning(id);
        MaxTraceLevel = Parse_Trace_Level();
        continue;
      case MAX_INTERSECTIONS_TOKEN:
        Global_Setting_Outside_Warning(id);
        MaxIntersections = parse_int();
        continue;
      case FLOAT_FUNCT_TOKEN:
        // Of the words that arrive as float functions, only "version" may start a top-level
        // statement. For the others Expected_Error does not return, so control never runs on into
        // the camera case.
        if (CurrentToken.Function_Id == VERSION_TOKEN) {
          undecorated_directive(VERSION_TOKEN);
          continue;
        }
        Expected_Error("object or directive");
      case CAMERA_TOKEN:
        Parse_Camera_Body(&Frame.camera);
        continue;
      case GLOBAL_SETTINGS_TOKEN:
        Parse_Global_Settings();
        continue;
      case DEFAULT_TOKEN:
        Parse_Default_Block();
        continue;
      case MODIFY_TOKEN:
        Check_Unofficial_Version(30);
        Parse_Modify_Block();
        continue;
      case DESTROY_TOKEN:
        Check_Unofficial_Version(30);
        Parse_Destroy_Block();
        continue;
      default: {
        // Parse_Any_Object reads its own first token. When it returns null that token starts no
        // object either, and nothing else is left to try.
        Unget_Token();
        SceneObject* object = Parse_Any_Object();
        if (object == nullptr) Expected_Error("object or directive");
        // Defaults and inherited settings have to be in place before the object is linked into the
        // frame.
        Finish_Parsed_Object(object, nullptr);
        Add_Object_To_Frame(object);
        continue;
      }
    }
  }
}

void Parse_Scene_Frame() {
  // Every frame reads the scene at the language version the options set: a #version met
  // in one frame does not carry into the start of the next.
  static int options_language_version = 0;
  // The first frame records the version from the options, later frames restore it. With 350 in the
  // options and "#version 310" in the scene, each frame starts at 350 again.
  if (Options.Frame_Number == Options.Initial_Frame) options_language_version = Options.LanguageVersion;
  else Options.LanguageVersion = options_language_version;
  Chrono_Start = static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
  Init_Named_Splines();
  Open_Scene_Input();
  MaxTraceLevel = 5;
  Reset_Global_Settings();
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
  BraceTop = 0;
  // A default camera can still be here if an earlier parse did not reach its end.
  if (DefaultCamera != nullptr) Destroy_Camera(DefaultCamera);
  DefaultCamera = Create_Camera();
  Destroy_Default_Texture();
  DefaultTexture = Create_Default_Texture();
  CheckPigmentType = 1;
  DirectivesEnabled = 1;
  Allow_Uninitialized_Elements = 0;
  MotionBlurInScene = 0;
  // Has to follow the creation of DefaultCamera, which it copies into the frame.
  Init_Frame_Defaults();
  Options.Stage = STAGE_PARSING;
  Parse_Frame_Items();
  // Labelled objects kept from the previous frame count too, so a later frame may add nothing of
  // its own.
  if (Frame.objects == nullptr && Frame.glow_count == 0) Fatal_Error("No objects or glows in scene.");
  Options.Stage = STAGE_CLEANUP_PARSE;
  Close_Scene_Input(0);
  // The frame has its own copy of the camera, so the default can go.
  Destroy_Camera(DefaultCamera);
  DefaultCamera = nullptr;
  Destroy_Default_Texture();
  free_brace_stack();
  Free_Named_Splines();
}

Texture* Create_Default_Texture() {
  Texture* texture = Create_Texture();
  texture->pigment = Create_Pigment();
  texture->finish = Create_Finish();
  return texture;
}

namespace {
Texture* SharedDefaultTexture = nullptr;  // the copy objects share, holding one reference
}  // namespace

// Makes the shared copy on first use and hands out a further reference to it. The copy-on-write
// flag marks it as used by several objects, so a change to one of them must work on a separate
// copy.
Texture* Share_Default_Texture() {
  if (SharedDefaultTexture == nullptr) {
    SharedDefaultTexture = Copy_Textures(DefaultTexture);
    SharedDefaultTexture->flags |= COPY_ON_WRITE_FLAG;
  }
  return Share_Texture(SharedDefaultTexture);
}

// To be called after DefaultTexture is altered: it gives up the shared copy, and the next
// Share_Default_Texture makes a new one from the changed texture. Objects that already hold a
// reference keep the old look.
void Default_Texture_Changed() {
  Texture* shared = SharedDefaultTexture;
  SharedDefaultTexture = nullptr;
  Destroy_Textures(shared);
}

void Destroy_Default_Texture() {
  // The shared copy goes too; otherwise the next parse would hand out a texture made from the
  // previous default.
  Default_Texture_Changed();
  Destroy_Textures(DefaultTexture);
  DefaultTexture = nullptr;
}

// Frees what the frame owns. With destroy_all set every object goes; without it, labelled objects
// stay in Frame.objects for the next frame.
void Destroy_Frame_Contents(int destroy_all) {
  Destroy_Camera(Frame.camera);
  Frame.camera = nullptr;
  while (Frame.fogs != nullptr) {
    Fog* next = Frame.fogs->next;
    Destroy_Fog(Frame.fogs);
    Frame.fogs = next;
  }
  while (Frame.rainbows != nullptr) {
    Rainbow* next = Frame.rainbows->next;
    Destroy_Rainbow(Frame.rainbows);
    Frame.rainbows = next;
  }
  Destroy_Skysphere(Frame.sky_sphere);
  Frame.sky_sphere = nullptr;
  Destroy_Media(Frame.atmosphere_media);
  Frame.atmosphere_media = nullptr;
  Frame.glows = Destroy_Glows(Frame.glows);
  Frame.glow_count = 0;
  if (destroy_all) {
    Destroy_Object_List(Frame.objects);
    Frame.objects = nullptr;
  } else {
    // Only labelled objects live on into the next frame, in their order.
    while (Frame.objects != nullptr && Frame.objects->Label == nullptr) Destroy_Single_Object(&Frame.objects);
    // The head is labelled by now. kept moves on only when its successor stays, so a run of
    // unlabelled objects goes completely: in A, b, c, D with A and D labelled, b and c are removed
    // while kept is still at A.
    for (SceneObject* kept = Frame.objects; kept != nullptr;) {
      if (kept->Sibling != nullptr && kept->Sibling->Label == nullptr) Destroy_Single_Object(&kept->Sibling);
      else kept = kept->Sibling;
    }
    for (SceneObject* kept = Frame.objects; kept != nullptr; kept = kept->Sibling) forget_frame(kept);
  }
  // The light list points into the objects: it is rebuilt by every frame.
  Frame.light_sources = nullptr;
  Frame.light_count = 0;
  // A parse that stopped half-way leaves its defaults behind, values it was still reading
  // and the named splines of the frame.
  Free_Pending_Arrays();
  Free_Pending_Splines();
  Free_Named_Splines();
  Destroy_Camera(DefaultCamera);
  DefaultCamera = nullptr;
  Destroy_Default_Texture();
  free_brace_stack();
}
