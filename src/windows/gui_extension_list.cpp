#include "windows/gui_extension_list.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "windows/file_types.h"

GuiExtensions Gui_Extensions;

namespace {

std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* text, ...) {
  va_list args;
  va_start(args, text);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, text, args);
  va_end(args);
  std::string out(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size(), text, again);
  va_end(again);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A text the extension handed over: it may be missing, and it is read no further than a
// record field holds.
std::string extension_text(const char* text) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, 255));
}

bool signature_valid(const char s[4]) { return std::memcmp(s, "!QZV", 4) == 0 || std::memcmp(s, "QZV!", 4) == 0; }

bool registration_text_valid(const char* text, bool may_be_placeholder) {
  if (text == nullptr || strnlen(text, 8) <= 7) return false;
  return may_be_placeholder || std::strncmp(text, "Place ", 6) != 0;
}

bool menu_ids_in_range(const std::vector<unsigned>& ids, int first) {
  for (unsigned id : ids) {
    if (id == 0 || id == 0xFFFF) continue;
    if (id < static_cast<unsigned>(first) || id > static_cast<unsigned>(first + GUIEXT_MENU_ID_COUNT - 1)) return false;
  }
  return true;
}

GuiExtension* owner_of(int command) {
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list) {
    const int first = e->record.FirstMenuItem;
    if (command >= first && command <= first + GUIEXT_MENU_ID_COUNT - 1) return e.get();
  }
  return nullptr;
}

}  // namespace

int Extension_First_Menu_Id(int accepted) { return GUIEXT_FIRST_MENU_ID + GUIEXT_MENU_ID_SPACING * accepted; }

Admission Admit_Gui_Extension(GuiExtGetPointers get_pointers, const AdmissionContext& c) {
  Admission out;
  const char* file = c.file.c_str();
  auto refuse_pointers = [&](std::string message) {
    out.messages.push_back(std::move(message));
    out.messages.push_back(format("  Contact author of '%s'\n", file));
    return std::move(out);
  };
  if (get_pointers == nullptr) return refuse_pointers(format("Could not get Init address for GUI Extension DLL '%s'\n", file));
  // The block is the start of a larger area, room for what later interfaces may add.
  alignas(8) unsigned char area[GUIEXT_POINTER_AREA_SIZE] = {};
  static_assert(sizeof(PointerBlock) <= sizeof area);
  if (get_pointers(GUIEXT_POINTER_AREA_SIZE, area) == 0)
    return refuse_pointers(format("Could not get pointers for GUI extension '%s'\n", file));
  PointerBlock hooks;
  std::memcpy(&hooks, area, sizeof hooks);
  if (hooks.Init == nullptr || hooks.MenuSelect == nullptr || hooks.MenuTip == nullptr ||
      !signature_valid(hooks.Signature))
    return refuse_pointers(format("PointerBlock not correctly initialized by GUI extension '%s'\n", file));

  ExchangeBlock block = {};
  block.Reserved1 = "";
  block.Reserved2 = "";
  block.InterfaceVersionOffered = GUIEXT_INTERFACE_VERSION;
  block.FirstMenuId = c.first_menu_id;
  block.ProgramInstance = c.program_instance;
  block.MainWindow = c.main_window;
  block.RequestCallback = c.request_callback;
  const int initialised = hooks.Init(hooks.InstanceID, static_cast<int32_t>(sizeof block), &block);
  const std::string name = extension_text(block.Name);
  const std::string author = extension_text(block.Author);
  const std::string email = extension_text(block.AuthorEmail);
  if (initialised == 0) {
    out.messages.push_back(format("Init () failed (return code == 0) for GUI extension '%s'\n", file));
    out.messages.push_back(format("  Contact %s <%s>\n", author.c_str(), email.c_str()));
    return out;
  }
  if (!registration_text_valid(block.Name, true) || !registration_text_valid(block.Author, false) ||
      !registration_text_valid(block.AuthorEmail, false)) {
    out.messages.push_back(
        format("GUI extension '%s' has invalid name/author/email. Contact author of add-in.\n", file));
    return out;
  }
  const int version = block.DLLInterfaceVersion;
  if (version / 100 != 1) {
    out.messages.push_back(format("GUI extension '%s' ('%s') is wrong version (%d)\n", file, name.c_str(), version));
    out.messages.push_back(format("  Contact %s <%s>\n", author.c_str(), email.c_str()));
    return out;
  }
  auto refuse_registration = [&](std::string message) {
    out.messages.push_back(std::move(message));
    out.messages.push_back(format("  Contact %s at %s\n", author.c_str(), email.c_str()));
    return std::move(out);
  };
  block.CertificationText[GUIEXT_CERTIFICATION_SIZE - 1] = '\0';
  if (std::strcmp(block.CertificationText, GUIEXT_CERTIFICATION_TEXT) != 0)
    return refuse_registration(format("GUI extension '%s' ('%s') has invalid agreement\n", file, name.c_str()));
  std::vector<unsigned> ids;
  if (block.hMenu == nullptr || c.menu_ids == nullptr || !c.menu_ids(block.hMenu, ids))
    return refuse_registration(format("GUI extension '%s' ('%s') has no menu\n", file, name.c_str()));
  if (!menu_ids_in_range(ids, c.first_menu_id))
    return refuse_registration(format("GUI extension '%s' ('%s') has invalid menu ID's\n", file, name.c_str()));
  if (version == 100) hooks.AssignPixel = nullptr;
  else if (version != 101)
    return refuse_registration(
        format("GUI extension '%s' ('%s') is for a later version of Kelna\n", file, name.c_str()));

  out.node = std::make_unique<GuiExtension>();
  GuiExtension& e = *out.node;
  e.hooks = hooks;
  e.IniID = c.ini_id;
  e.record.InstanceID = hooks.InstanceID;
  e.record.hMenu = block.hMenu;
  e.record.FirstMenuItem = c.first_menu_id;
  Put_State_Text(e.record.Name, name);
  Put_State_Text(e.record.Author, author);
  Put_State_Text(e.record.AuthorEmail, email);
  Put_State_Text(e.record.DllPath, c.path);
  return out;
}

int Ext_Event(int code, int argument) {
  if (!Gui_Extensions.on()) return 0;
  int answer = 0;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.Event != nullptr) answer |= e->hooks.Event(&e->record, code, argument);
  return answer;
}

int Ext_Display_Plot(int x, int y, int r, int g, int b, int a) {
  if (!Gui_Extensions.on()) return 0;
  int answer = 0;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    answer = e->hooks.DisplayPlot != nullptr ? e->hooks.DisplayPlot(&e->record, x, y, r, g, b, a) : 0;
  return answer;
}

void Ext_Display_Plot_Rect(int x1, int y1, int x2, int y2, int r, int g, int b, int a) {
  if (!Gui_Extensions.on()) return;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.DisplayPlotRect != nullptr) e->hooks.DisplayPlotRect(&e->record, x1, y1, x2, y2, r, g, b, a);
}

void Ext_Win_Pre_Pixel(int x, int y, float* colour) {
  if (!Gui_Extensions.on()) return;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.WinPrePixel != nullptr) e->hooks.WinPrePixel(&e->record, x, y, colour);
}

void Ext_Win_Post_Pixel(int x, int y, float* colour) {
  if (!Gui_Extensions.on()) return;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.WinPostPixel != nullptr) e->hooks.WinPostPixel(&e->record, x, y, colour);
}

int Ext_Assign_Pixel(int x, int y, float* colour) {
  if (!Gui_Extensions.on()) return 0;
  int answer = 0;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    answer = e->hooks.AssignPixel != nullptr ? e->hooks.AssignPixel(&e->record, x, y, colour) : 0;
  return answer;
}

bool Ext_Win_System(const char* command, int* exit_code) {
  if (!Gui_Extensions.on()) return false;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list) {
    int32_t code = 0;
    if (e->hooks.WinSystem != nullptr && e->hooks.WinSystem(&e->record, command, &code) != 0) {
      *exit_code = code;
      return true;
    }
  }
  return false;
}

void Ext_Buffer_Message(int kind, const char* text) {
  if (!Gui_Extensions.on()) return;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.BufferMessage != nullptr) e->hooks.BufferMessage(&e->record, kind, text);
}

std::string Ext_Parse_Tool_Command(const std::string& command) {
  if (!Gui_Extensions.on()) return command;
  char buffer[GUIEXT_TOOL_COMMAND_SIZE] = {};
  const size_t start = command.find_first_not_of(' ');
  const std::string text = start == std::string::npos ? std::string() : command.substr(start);
  Put_State_Text(buffer, text);
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.ParseToolCommand != nullptr) {
      e->hooks.ParseToolCommand(&e->record, buffer);
      buffer[sizeof buffer - 1] = '\0';
    }
  return buffer[0] != '\0' ? std::string(buffer) : command;
}

bool Ext_Drag_Function(const std::string& file, int reason) {
  const int type = Get_File_Type(file);
  if (type == FILE_TYPE_SCENE || type == FILE_TYPE_INI || !Gui_Extensions.on()) return false;
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list)
    if (e->hooks.DragFunction != nullptr && e->hooks.DragFunction(&e->record, file.c_str(), reason) != 0) return true;
  return false;
}

int Ext_Menu_Select(int command) {
  if (!Gui_Extensions.on()) return 1;
  GuiExtension* e = owner_of(command);
  if (e == nullptr) return 1;
  return e->hooks.MenuSelect(&e->record, command - e->record.FirstMenuItem);
}

std::string Ext_Menu_Tip(int command) {
  if (!Gui_Extensions.on()) return "Extensions Disabled";
  GuiExtension* e = owner_of(command);
  if (e == nullptr) return {};
  const char* tip = e->hooks.MenuTip(&e->record, command - e->record.FirstMenuItem);
  return tip != nullptr ? std::string(tip, strnlen(tip, 1023)) : std::string();
}

void Ext_Destroy_All(void (*release)(void* module)) {
  std::vector<std::unique_ptr<GuiExtension>> list = std::move(Gui_Extensions.list);
  Gui_Extensions.list.clear();
  for (const std::unique_ptr<GuiExtension>& e : list) {
    if (e->hooks.Destroy != nullptr) e->hooks.Destroy(&e->record);
    if (release != nullptr && e->module != nullptr) release(e->module);
  }
}
