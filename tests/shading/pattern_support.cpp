/*
 * Sets up and checks pattern tests: builds small pattern records, warp lists and blend maps, opens
 * scenes for the parser, and compares rendered views. The fixture and the scene host both compare
 * the live block count around a test, so what a builder returns has to be released, or handed to
 * an owner that releases it, before they end. Warning captures share one text buffer at file
 * scope, since the front end calls a plain function pointer. For rendered views the calls run in
 * sequence: render, read the bytes back, then compare them with the expected ones.
 */
#include "pattern_support.h"

#include <cmath>
#include <cstdio>
#include <iomanip>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "image_probe.h"
#include "parser/image_statements.h"
#include "parser/parse.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "shading/colour_maps.h"

namespace {
std::string warning_text;
void on_warning(const char* t) { warning_text += t; }
}  // namespace

// The block count is read before the noise tables are built, so TearDown has to free those tables
// before it compares. UnofficialLevel is set ahead of Init_Noise, and the old level is put back
// afterwards so that later tests see it unchanged.
void PatternTest::SetUp() {
  live_before_ = Mem_Live_Count();
  saved_level_ = UnofficialLevel;
  UnofficialLevel = -1;
  Init_Noise();
  Init_Default_Maps();
}

void PatternTest::TearDown() {
  Free_Noise();
  UnofficialLevel = saved_level_;
  EXPECT_EQ(Mem_Live_Count(), live_before_);
}

TPATTERN Pattern_Of(int kind) {
  // The braces zero the whole record first. The kind is stored last because Init_TPat_Fields
  // resets type to NO_PATTERN.
  TPATTERN t{};
  Init_TPat_Fields(&t);
  t.type = static_cast<uint16_t>(kind);
  return t;
}

// Clearing the shared buffer makes a capture start empty. A second capture opened inside another
// would wipe the outer one's text, so keep one alive at a time.
WarningCapture::WarningCapture() {
  Init_Streams();
  Front_End.Win_Warning = on_warning;
  warning_text.clear();
}
WarningCapture::~WarningCapture() { Front_End.Win_Warning = nullptr; }
std::string WarningCapture::text() const { return warning_text; }

// Pushing A and then B leaves the list as B, A. The tpat owns the new warp from here on, so the
// returned pointer is for filling in its values.
Warp* Push_Warp(TPATTERN& tpat, int kind) {
  Warp* w = Create_Warp(kind);
  w->next = tpat.warps;
  tpat.warps = w;
  return w;
}

Warp* Append_Classic_Turbulence(TPATTERN& tpat, const Vector& amount) {
  Warp* w = Create_Warp(CLASSIC_TURB_WARP);
  w->Vals.Turb.turbulence = amount;
  // link points at the slot to fill rather than at a warp, so an empty list needs no case of its
  // own: the slot is then tpat.warps itself.
  Warp** link = &tpat.warps;
  while (*link != nullptr) link = &(*link)->next;
  *link = w;
  return w;
}

Blend_Map* Make_Colour_Map(std::initializer_list<MapEntry> entries) {
  Blend_Map* map = Create_Blend_Map();
  map->Type = COLOUR_TYPE;
  // Entries keep the order given and are not sorted here, so list them by rising value.
  map->Number_Of_Entries = static_cast<int16_t>(entries.size());
  map->Blend_Map_Entries = Create_Blend_Map_Entries(static_cast<int>(entries.size()));
  int i = 0;
  for (const MapEntry& e : entries) {
    map->Blend_Map_Entries[i].Value = e.value;
    map->Blend_Map_Entries[i].Vals.Colour = e.colour;
    i++;
  }
  return map;
}

Blend_Map* Make_Pigment_Map(std::initializer_list<PigmentEntry> entries) {
  Blend_Map* map = Create_Blend_Map();
  map->Type = PIGMENT_TYPE;
  map->Number_Of_Entries = static_cast<int16_t>(entries.size());
  map->Blend_Map_Entries = Create_Blend_Map_Entries(static_cast<int>(entries.size()));
  int i = 0;
  for (const PigmentEntry& e : entries) {
    map->Blend_Map_Entries[i].Value = e.value;
    // Just the pointer is stored. The caller must not destroy the pigment separately once it is in
    // the map.
    map->Blend_Map_Entries[i].Vals.Pigment = e.pigment;
    i++;
  }
  return map;
}

Pigment* Make_Plain_Pigment(const Colour& colour) {
  Pigment* p = Create_Pigment();
  p->type = PLAIN_PATTERN;
  p->colour = colour;
  return p;
}

::testing::AssertionResult Colour_Near(const Colour& actual, const Colour& expected, double tolerance) {
  // The negated <= makes a NaN channel fail, which a plain > test would let through. A tolerance
  // of 0 asks for equal values.
  for (int i = 0; i < 5; i++)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << "colour (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                           << actual[3] << ", " << actual[4] << ") expected (" << expected[0] << ", "
                                           << expected[1] << ", " << expected[2] << ", " << expected[3] << ", "
                                           << expected[4] << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Vector_Near(const Vector& actual, const Vector& expected, double tolerance) {
  for (int i = 0; i < 3; i++)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure() << std::setprecision(17) << "vector <" << actual[0] << ", " << actual[1]
                                           << ", " << actual[2] << "> expected <" << expected[0] << ", "
                                           << expected[1] << ", " << expected[2] << ">";
  return ::testing::AssertionSuccess();
}

OpenScene::OpenScene(const std::string& text) {
  dir_ = std::make_unique<ScopedTempDir>();
  dir_->write("t.kln", "#version unofficial Quorvan 0.7;\n" + text);
  Init_Engine_Once();
  set_option_defaults();
  // The name goes in after set_option_defaults, which would otherwise be free to overwrite it.
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  Init_Noise();
  Init_Default_Maps();
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  DirectivesEnabled = 1;
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
  BraceTop = 0;
  // Counted last, so the brace stack and the opened input belong to the baseline and are not
  // charged to the test.
  live_ = Mem_Live_Count();
}

OpenScene::~OpenScene() {
  // Pictures decoded for image statements stay with the parse until it ends.
  Release_Decoded_Images();
  // Compared before the engine shuts down, because the baseline includes blocks that the shutdown
  // is still to release.
  EXPECT_EQ(Mem_Live_Count(), live_) << "the test left blocks behind";
  Options.Terminated = 0;
  // The callbacks are emptied while the engine exits, so a test's handlers are not called from the
  // shutdown, and are put back after it.
  const FrontEndCallbacks saved = Front_End;
  Front_End = FrontEndCallbacks{};
  try {
    // The exit arrives as an EngineExit exception. It has to be caught here, as one leaving a
    // destructor would end the whole test program.
    Exit_Engine(0);
  } catch (const EngineExit&) {
  }
  Front_End = saved;
  BraceStack = nullptr;
}

RenderResult Render_Pattern_View(const std::string& output) {
  // The 8s in +W8 and +H8 must change together with PATTERN_VIEW, which the reader and the pixel
  // positions in failure messages use.
  return Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+O" + output});
}

std::vector<int> Pattern_View_Bytes(const ScopedTempDir& dir, const std::string& output, const RenderResult& r) {
  EXPECT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / output).string());
  std::vector<int> bytes;
  if (!image.ok()) {
    ADD_FAILURE() << "no image";
    return bytes;
  }
  EXPECT_EQ(image.width, PATTERN_VIEW);
  EXPECT_EQ(image.height, PATTERN_VIEW);
  for (int y = 0; y < PATTERN_VIEW; y++)
    for (int x = 0; x < PATTERN_VIEW; x++)
      for (int k = 0; k < 3; k++) bytes.push_back(image.at(x, y, k));
  return bytes;
}

void Expect_Pattern_View(const std::string& name, const std::string& pigment, const std::vector<int>& got,
                         const std::vector<int>& want) {
  // A missing image arrives as an empty vector, so the size check stops here, before the loop
  // indexes want.
  ASSERT_EQ(got.size(), want.size());
  int differing = 0;
  for (size_t i = 0; i < got.size(); i++) {
    if (got[i] == want[i]) continue;
    // Counting goes on past the fourth difference while the reports stop. Byte 77, for example, is
    // pixel 25, so x is 25 % 8 = 1, y is 25 / 8 = 3, and the channel is 77 % 3 = 2.
    if (++differing <= 4)
      ADD_FAILURE() << name << ": pixel (" << (i / 3) % PATTERN_VIEW << ", " << (i / 3) / PATTERN_VIEW
                    << ") channel " << i % 3 << " is " << got[i] << ", expected " << want[i];
  }
  EXPECT_EQ(differing, 0) << pigment;
  bool varies = false;
  // Compares with the same channel of the first pixel, so a view that is evenly orange does not
  // count as varying merely because its red and green differ.
  for (size_t i = 3; i < want.size(); i++) varies = varies || want[i] != want[i % 3];
  EXPECT_TRUE(varies) << name << " gives one colour over the whole view";
}
