/*
 * Checks how an extension DLL is admitted and how calls are then broadcast to the admitted ones,
 * with fake hooks in place of a DLL. The hooks are plain function pointers that cannot carry test
 * data, so they read their answers from namespace-level variables and append what they receive to
 * shared logs. Admission tests set up the fake, pass its entry point to Admit_Gui_Extension and
 * inspect the returned node and messages. Broadcast tests fill the global Gui_Extensions list by
 * hand and call the Ext_ functions. Since this state outlives a test, it has to be reset before
 * each use.
 */
#include "windows/gui_extension_list.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the fake extension registers, and what it was called with.
struct Fake {
  // The defaults describe an extension that is admitted, so a refusal case changes only what it is
  // about. Four bytes are copied from the signature, so a replacement needs at least four
  // characters.
  const char* signature = "!QZV";
  bool pointers_answer = true;
  bool with_init = true, with_select = true, with_tip = true;
  int init_answer = 1;
  const char* name = "Test extension";
  const char* author = "Test author";
  const char* email = "test@example.invalid";
  int version = 101;
  std::string certification = GUIEXT_CERTIFICATION_TEXT;
  bool has_menu = true;
  std::vector<unsigned> menu = {GUIEXT_FIRST_MENU_ID};
};
Fake fake;
std::vector<std::string> calls;
// Holds the block as the host filled it, because fake_init copies it before writing its own
// answers.
ExchangeBlock seen_block;

int KLN_GUIEXT_CALL fake_init(int32_t id, int32_t size, ExchangeBlock* b) {
  seen_block = *b;
  calls.push_back("init " + std::to_string(id) + " " + std::to_string(size));
  b->Name = fake.name;
  b->Author = fake.author;
  b->AuthorEmail = fake.email;
  b->DLLInterfaceVersion = fake.version;
  // Only an address to recognise, not a real menu handle; fake_menu_ids checks that the same one
  // comes back.
  b->hMenu = &fake;
  std::snprintf(b->CertificationText, sizeof b->CertificationText, "%s", fake.certification.c_str());
  return fake.init_answer;
}
// Answers 7 so that a delivered command can be told from the 1 that Ext_Menu_Select gives when
// nobody owns the id.
int KLN_GUIEXT_CALL fake_select(ExtensionRecord* r, int32_t offset) {
  calls.push_back("select " + std::to_string(r->InstanceID) + " " + std::to_string(offset));
  return 7;
}
const char* KLN_GUIEXT_CALL fake_tip(ExtensionRecord*, int32_t offset) { return offset == 2 ? "second tip" : "tip"; }
// The admission tests look only at whether this pointer is kept or dropped, not at the colour it
// writes.
int KLN_GUIEXT_CALL fake_assign(ExtensionRecord*, int32_t, int32_t, float* c) {
  c[0] = 0.5f;
  return 1;
}

int KLN_GUIEXT_CALL fake_pointers(int32_t size, void* area) {
  EXPECT_EQ(size, GUIEXT_POINTER_AREA_SIZE);
  // Returns before touching the area, as an extension that refuses to give its pointers.
  if (!fake.pointers_answer) return 0;
  PointerBlock* p = static_cast<PointerBlock*>(area);
  std::memcpy(p->Signature, fake.signature, 4);
  p->InstanceID = 42;
  p->Init = fake.with_init ? fake_init : nullptr;
  p->MenuSelect = fake.with_select ? fake_select : nullptr;
  p->MenuTip = fake.with_tip ? fake_tip : nullptr;
  // Offered whatever the version, so a null hook after admission must be the work of the admission
  // itself.
  p->AssignPixel = fake_assign;
  return 1;
}

// Stands in for reading the ids out of a Windows menu. On false the ids are left as they were, and
// admission reports that there is no menu.
bool fake_menu_ids(void* menu, std::vector<unsigned>& ids) {
  EXPECT_EQ(menu, &fake);
  if (!fake.has_menu) return false;
  ids = fake.menu;
  return true;
}

AdmissionContext context(int first = GUIEXT_FIRST_MENU_ID) {
  AdmissionContext c;
  c.file = "test.dll";
  c.path = "C:\\ext\\test.dll";
  c.ini_id = 3;
  c.first_menu_id = first;
  c.menu_ids = fake_menu_ids;
  return c;
}

// Joins without a separator: the expected texts hold the line ends, and how the lines are divided
// among the vector's entries is not tested.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l;
  return all;
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything. The
// description also becomes part of the test's name and must stay unique after its other characters
// turn into underscores.
struct AdmissionCase {
  const char* what;
  void (*change)(Fake&);
  const char* messages;
};

class GuiExtensionAdmission : public ::testing::TestWithParam<AdmissionCase> {
 protected:
  void SetUp() override {
    // Without this a case would inherit the defect set by the case before it.
    fake = Fake{};
    calls.clear();
  }
};

TEST_P(GuiExtensionAdmission, RefusesWithItsMessages) {
  GetParam().change(fake);
  const Admission a = Admit_Gui_Extension(fake_pointers, context());
  EXPECT_EQ(a.node, nullptr);
  EXPECT_EQ(joined(a.messages), GetParam().messages);
}

// Refusals up to a failed signature or pointer check can name only the file as contact; once Init
// has run, most texts use the author and address it supplied. The id 60 past the first is the
// nearest one outside, since offsets run from 0 to 59.
const AdmissionCase refusals[] = {
    {"no pointers", [](Fake& f) { f.pointers_answer = false; },
     "Could not get pointers for GUI extension 'test.dll'\n  Contact author of 'test.dll'\n"},
    {"signature", [](Fake& f) { f.signature = "QZV?"; },
     "PointerBlock not correctly initialized by GUI extension 'test.dll'\n  Contact author of 'test.dll'\n"},
    {"no Init", [](Fake& f) { f.with_init = false; },
     "PointerBlock not correctly initialized by GUI extension 'test.dll'\n  Contact author of 'test.dll'\n"},
    {"no MenuSelect", [](Fake& f) { f.with_select = false; },
     "PointerBlock not correctly initialized by GUI extension 'test.dll'\n  Contact author of 'test.dll'\n"},
    {"no MenuTip", [](Fake& f) { f.with_tip = false; },
     "PointerBlock not correctly initialized by GUI extension 'test.dll'\n  Contact author of 'test.dll'\n"},
    {"Init fails", [](Fake& f) { f.init_answer = 0; },
     "Init () failed (return code == 0) for GUI extension 'test.dll'\n  Contact Test author <test@example.invalid>\n"},
    // An extension whose Init failed may have left its texts unset: nothing is read from nowhere.
    {"Init fails with no texts", [](Fake& f) { f.init_answer = 0; f.author = nullptr; f.email = nullptr; },
     "Init () failed (return code == 0) for GUI extension 'test.dll'\n  Contact  <>\n"},
    {"name of 7 characters", [](Fake& f) { f.name = "Seven!!"; },
     "GUI extension 'test.dll' has invalid name/author/email. Contact author of add-in.\n"},
    {"no author", [](Fake& f) { f.author = nullptr; },
     "GUI extension 'test.dll' has invalid name/author/email. Contact author of add-in.\n"},
    {"placeholder author", [](Fake& f) { f.author = "Place your name here"; },
     "GUI extension 'test.dll' has invalid name/author/email. Contact author of add-in.\n"},
    {"placeholder address", [](Fake& f) { f.email = "Place your address here"; },
     "GUI extension 'test.dll' has invalid name/author/email. Contact author of add-in.\n"},
    {"version 250", [](Fake& f) { f.version = 250; },
     "GUI extension 'test.dll' ('Test extension') is wrong version (250)\n"
     "  Contact Test author <test@example.invalid>\n"},
    {"version 99", [](Fake& f) { f.version = 99; },
     "GUI extension 'test.dll' ('Test extension') is wrong version (99)\n"
     "  Contact Test author <test@example.invalid>\n"},
    {"agreement one character short", [](Fake& f) { f.certification.pop_back(); },
     "GUI extension 'test.dll' ('Test extension') has invalid agreement\n  Contact Test author at test@example.invalid\n"},
    {"agreement in other case", [](Fake& f) { f.certification[0] = 't'; },
     "GUI extension 'test.dll' ('Test extension') has invalid agreement\n  Contact Test author at test@example.invalid\n"},
    {"no menu", [](Fake& f) { f.has_menu = false; },
     "GUI extension 'test.dll' ('Test extension') has no menu\n  Contact Test author at test@example.invalid\n"},
    {"menu id 60 past the first", [](Fake& f) { f.menu = {GUIEXT_FIRST_MENU_ID, GUIEXT_FIRST_MENU_ID + 60}; },
     "GUI extension 'test.dll' ('Test extension') has invalid menu ID's\n  Contact Test author at test@example.invalid\n"},
    {"menu id below the first", [](Fake& f) { f.menu = {GUIEXT_FIRST_MENU_ID - 1}; },
     "GUI extension 'test.dll' ('Test extension') has invalid menu ID's\n  Contact Test author at test@example.invalid\n"},
    {"version 102", [](Fake& f) { f.version = 102; },
     "GUI extension 'test.dll' ('Test extension') is for a later version of Kelna\n"
     "  Contact Test author at test@example.invalid\n"},
};
INSTANTIATE_TEST_SUITE_P(Refusals, GuiExtensionAdmission, ::testing::ValuesIn(refusals),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores here, so "name
                           // of 7 characters" becomes "name_of_7_characters".
                           std::string n;
                           for (const char* p = info.param.what; *p; p++) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST(GuiExtensionAdmissionTest, AcceptedExtensionGetsItsRecord) {
  // A plain TEST has no fixture to reset the fake, so it is done here.
  fake = Fake{};
  // Separators and the ids 0 and 0xFFFF are no commands; the last id of the range is one.
  fake.menu = {0, 0xFFFF, GUIEXT_FIRST_MENU_ID + 128, GUIEXT_FIRST_MENU_ID + 128 + 59};
  calls.clear();
  // Menu ranges start 64 ids apart: index 2 gives 0x4000 + 2 * 64 = 0x4080.
  const int first = Extension_First_Menu_Id(2);
  EXPECT_EQ(first, 0x4080);
  Admission a = Admit_Gui_Extension(fake_pointers, context(first));
  // Must be an ASSERT, as the lines below dereference the node.
  ASSERT_NE(a.node, nullptr);
  EXPECT_TRUE(a.messages.empty());
  // Init runs exactly once and is given the instance id 42 that the pointer block announced.
  EXPECT_EQ(calls, std::vector<std::string>{"init 42 " + std::to_string(sizeof(ExchangeBlock))});
  EXPECT_EQ(seen_block.InterfaceVersionOffered, 101);
  EXPECT_EQ(seen_block.FirstMenuId, 0x4080);
  EXPECT_STREQ(seen_block.Reserved1, "");
  const ExtensionRecord& r = a.node->record;
  EXPECT_EQ(r.InstanceID, 42);
  EXPECT_EQ(r.FirstMenuItem, 0x4080);
  EXPECT_EQ(r.hMenu, &fake);
  EXPECT_STREQ(r.Name, "Test extension");
  EXPECT_STREQ(r.DllPath, "C:\\ext\\test.dll");
  EXPECT_EQ(a.node->IniID, 3);
  EXPECT_NE(a.node->hooks.AssignPixel, nullptr);
}

// Version 100 is still admitted, but without AssignPixel, although the fake supplied that hook.
TEST(GuiExtensionAdmissionTest, VersionHundredLosesItsAssignPixelHook) {
  fake = Fake{};
  fake.version = 100;
  const Admission a = Admit_Gui_Extension(fake_pointers, context());
  ASSERT_NE(a.node, nullptr);
  EXPECT_EQ(a.node->hooks.AssignPixel, nullptr);
}

TEST(GuiExtensionAdmissionTest, MissingEntryIsRefused) {
  const Admission a = Admit_Gui_Extension(nullptr, context());
  EXPECT_EQ(a.node, nullptr);
  EXPECT_EQ(joined(a.messages),
            "Could not get Init address for GUI Extension DLL 'test.dll'\n  Contact author of 'test.dll'\n");
}

// --- The broadcasts, over extensions whose hooks record their calls.
std::vector<std::string> log_of_calls;
// Each array is indexed by the N of the hook that returns the value, so N must stay below 3.
int event_answer[3];
int plot_answer[3];
int system_answer[3];
int drag_answer[3];

// A template gives each N a function of its own, which is how a hook without any state knows which
// extension it plays.
template <int N>
int KLN_GUIEXT_CALL event_hook(ExtensionRecord*, int32_t code, int32_t argument) {
  log_of_calls.push_back("event" + std::to_string(N) + " " + std::to_string(code) + " " + std::to_string(argument));
  return event_answer[N];
}
template <int N>
int KLN_GUIEXT_CALL plot_hook(ExtensionRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return plot_answer[N];
}
template <int N>
int KLN_GUIEXT_CALL system_hook(ExtensionRecord*, const char*, int32_t* code) {
  // The exit code is written even when the answer is 0, so a test can see whether the caller lets
  // the code of a declining extension through.
  log_of_calls.push_back("system" + std::to_string(N));
  *code = 10 + N;
  return system_answer[N];
}
template <int N>
int KLN_GUIEXT_CALL drag_hook(ExtensionRecord*, const char* file, int32_t reason) {
  log_of_calls.push_back("drag" + std::to_string(N) + " " + std::to_string(reason) + " " + file);
  return drag_answer[N];
}
template <int N>
void KLN_GUIEXT_CALL tool_hook(ExtensionRecord*, char* command) {
  // Works in place and needs spare room behind the text. Extension 0 appends, and the others empty
  // exactly "erase -x", which they can meet only if they receive the text that extension 0
  // changed.
  if (N == 0) std::strcat(command, " -x");
  else if (std::strcmp(command, "erase -x") == 0) command[0] = '\0';
}
template <int N>
void KLN_GUIEXT_CALL destroy_hook(ExtensionRecord*) {
  log_of_calls.push_back("destroy" + std::to_string(N));
}
template <int N>
int KLN_GUIEXT_CALL assign_hook(ExtensionRecord*, int32_t, int32_t, float* c) {
  // Each extension marks its own colour component, so the marks show afterwards which hooks ran on
  // the same array.
  c[N] = 1.0f;
  return 20 + N;
}

class GuiExtensionBroadcast : public ::testing::Test {
 protected:
  int enabled = 1;
  std::vector<void*> released;

  // Call with N equal to the current list length: the menu range is computed from N, and the tests
  // expect it to match the position in the list.
  template <int N>
  GuiExtension& add(bool all_hooks = true) {
    auto e = std::make_unique<GuiExtension>();
    e->record.InstanceID = 100 + N;
    e->record.FirstMenuItem = Extension_First_Menu_Id(N);
    e->hooks.MenuSelect = fake_select;
    e->hooks.MenuTip = fake_tip;
    // An address that differs for each N serves as the module handle; the release test compares it
    // and nothing reads through it.
    e->module = &event_answer[N];
    if (all_hooks) {
      e->hooks.Event = event_hook<N>;
      e->hooks.DisplayPlot = plot_hook<N>;
      e->hooks.WinSystem = system_hook<N>;
      e->hooks.DragFunction = drag_hook<N>;
      e->hooks.ParseToolCommand = tool_hook<N>;
      e->hooks.Destroy = destroy_hook<N>;
      e->hooks.AssignPixel = assign_hook<N>;
    }
    Gui_Extensions.list.push_back(std::move(e));
    // The node now belongs to the list and e is empty, so the reference is taken from the list.
    return *Gui_Extensions.list.back();
  }
  void SetUp() override {
    Gui_Extensions.list.clear();
    Gui_Extensions.enabled = &enabled;
    log_of_calls.clear();
    calls.clear();
    for (int i = 0; i < 3; i++) event_answer[i] = plot_answer[i] = system_answer[i] = drag_answer[i] = 0;
  }
  void TearDown() override {
    Gui_Extensions.list.clear();
    // The pointer leads to a member of this fixture and would dangle once the test object is gone.
    Gui_Extensions.enabled = nullptr;
  }
};

TEST_F(GuiExtensionBroadcast, EventGoesToEveryExtensionInOrderAndOrsTheAnswers) {
  add<0>();
  add<1>(false);
  add<2>();
  event_answer[0] = 1;
  event_answer[2] = 4;
  // The shift binds tighter than the or: 12 * 65536 + 16 = 786448. The answers combine as 1 | 4 =
  // 5, and the middle extension, having no hook, is passed over.
  EXPECT_EQ(Ext_Event(GUIEXT_DISPLAY_INIT, 16 | 12 << 16), 5);
  EXPECT_EQ(log_of_calls, (std::vector<std::string>{"event0 3 786448", "event2 3 786448"}));
}

TEST_F(GuiExtensionBroadcast, PlotAndAssignAnswerWithTheLastExtension) {
  add<0>();
  add<1>();
  plot_answer[0] = 9;
  plot_answer[1] = 3;
  // The answer is 3, the last one; combining them as events do would give 9 | 3 = 11.
  EXPECT_EQ(Ext_Display_Plot(1, 2, 3, 4, 5, 6), 3);
  float colour[5] = {};
  EXPECT_EQ(Ext_Assign_Pixel(0, 0, colour), 21);
  // Both changed the same colour in place.
  EXPECT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 1.0f);
  // A last extension without the hook answers 0.
  add<2>(false);
  // The missing hook resets the answer to 0 instead of leaving the 3 of the extension before it.
  EXPECT_EQ(Ext_Display_Plot(1, 2, 3, 4, 5, 6), 0);
  EXPECT_EQ(Ext_Assign_Pixel(0, 0, colour), 0);
}

TEST_F(GuiExtensionBroadcast, ShellOutStopsAtTheFirstExtensionThatRanIt) {
  add<0>();
  add<1>();
  add<2>();
  int code = -5;
  EXPECT_FALSE(Ext_Win_System("cmd", &code));
  // All three hooks wrote a code, yet the caller's value stays because none of them answered that
  // it ran the command.
  EXPECT_EQ(code, -5);
  log_of_calls.clear();
  system_answer[1] = 1;
  EXPECT_TRUE(Ext_Win_System("cmd", &code));
  // 10 + 1, from extension 1; extension 2 is not asked any more.
  EXPECT_EQ(code, 11);
  EXPECT_EQ(log_of_calls, (std::vector<std::string>{"system0", "system1"}));
}

TEST_F(GuiExtensionBroadcast, FilesOfferedUntilOneTakesThemButNeverScenesOrIniFiles) {
  add<0>();
  add<1>();
  add<2>();
  drag_answer[1] = 1;
  EXPECT_TRUE(Ext_Drag_Function("C:\\p\\picture.ext", GUIEXT_QUEUED_FILE));
  EXPECT_EQ(log_of_calls, (std::vector<std::string>{"drag0 5 C:\\p\\picture.ext", "drag1 5 C:\\p\\picture.ext"}));
  log_of_calls.clear();
  // Extension 1 would still accept, so false and an empty log show that the name alone decides.
  // "b.INC" shows that case does not matter.
  for (const char* renderable : {"C:\\a.kln", "b.INC", "c.ini"}) EXPECT_FALSE(Ext_Drag_Function(renderable, 0));
  EXPECT_TRUE(log_of_calls.empty());
}

TEST_F(GuiExtensionBroadcast, MenuCommandsGoToTheOwnerOfTheirRange) {
  add<0>();
  add<1>();
  // Offset 123 lies in the second range: 123 = 1 * 64 + 59, so extension 101 gets offset 59.
  EXPECT_EQ(Ext_Menu_Select(0x4000 + 64 + 59), 7);
  EXPECT_EQ(Ext_Menu_Select(0x4002), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"select 101 59", "select 100 2"}));
  calls.clear();
  // Offsets 60 to 63 and the ids past the last extension have no owner.
  EXPECT_EQ(Ext_Menu_Select(0x4000 + 60), 1);
  EXPECT_EQ(Ext_Menu_Select(0x4080), 1);
  EXPECT_TRUE(calls.empty());
  // 0x42 is 66 = 64 + 2, hence offset 2 of the second extension.
  EXPECT_EQ(Ext_Menu_Tip(0x4042), "second tip");
  EXPECT_EQ(Ext_Menu_Tip(0x4080), "");
}

TEST_F(GuiExtensionBroadcast, NothingIsCalledWhileExtensionsAreOff) {
  add<0>();
  // Nonzero answers are set so that a hook called by mistake would show in the results as well as
  // in the logs.
  event_answer[0] = 1;
  system_answer[0] = 1;
  drag_answer[0] = 1;
  enabled = 0;
  int code = 0;
  float colour[5] = {};
  EXPECT_EQ(Ext_Event(1, 0), 0);
  EXPECT_FALSE(Ext_Win_System("cmd", &code));
  EXPECT_FALSE(Ext_Drag_Function("x.ext", 0));
  EXPECT_EQ(Ext_Assign_Pixel(0, 0, colour), 0);
  EXPECT_EQ(Ext_Menu_Select(0x4000), 1);
  EXPECT_EQ(Ext_Menu_Tip(0x4000), "Extensions Disabled");
  EXPECT_EQ(Ext_Parse_Tool_Command("tool %s"), "tool %s");
  EXPECT_TRUE(log_of_calls.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(colour[0], 0.0f);
}

TEST_F(GuiExtensionBroadcast, ToolCommandRewrittenInTurnAndKeptWhenEmptied) {
  add<0>();
  add<1>();
  // Leading blanks are not part of what the extensions see.
  EXPECT_EQ(Ext_Parse_Tool_Command("   view %s"), "view %s -x");
  // Extension 0 makes "erase -x" and extension 1 empties it; the result is the command as first
  // given, without the " -x".
  EXPECT_EQ(Ext_Parse_Tool_Command("erase"), "erase");
}

TEST_F(GuiExtensionBroadcast, DestroyAllCallsEveryExtensionEvenWhenOffAndEmptiesTheList) {
  add<0>();
  add<1>(false);
  add<2>();
  enabled = 0;
  // A static can be used by a lambda that captures nothing, which keeps the lambda convertible to
  // a plain function pointer.
  static std::vector<void*>* freed;
  freed = &released;
  Ext_Destroy_All([](void* module) { freed->push_back(module); });
  EXPECT_EQ(log_of_calls, (std::vector<std::string>{"destroy0", "destroy2"}));
  // The second extension has no Destroy hook, but its module is released too, in list order.
  EXPECT_EQ(released, (std::vector<void*>{&event_answer[0], &event_answer[1], &event_answer[2]}));
  EXPECT_TRUE(Gui_Extensions.list.empty());
}

TEST(FrontEndStateText, FieldsCutToFitAndReadNoFurtherThanTheirSize) {
  FrontEndState s = {};
  Put_State_Text(s.SecondaryINISection, std::string(100, 's'));
  // The field has 64 bytes, so 100 characters are cut to 63 and the terminator.
  EXPECT_EQ(std::strlen(s.SecondaryINISection), 63u);
  Put_State_Text(s.CommandLine, "+W16 +H12");
  EXPECT_EQ(Take_State_Text(s.CommandLine), "+W16 +H12");
  // An extension that filled a field to its end without a terminator gives at most size - 1.
  std::memset(s.SourceFile, 'x', sizeof s.SourceFile);
  EXPECT_EQ(Take_State_Text(s.SourceFile), std::string(259, 'x'));
}

}  // namespace
