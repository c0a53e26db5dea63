/*
 * Fills the Tools popup from the tool file and turns a chosen tool's command into its final text.
 * Load_Tool_Menu replaces the stored tools and the menu items together, so tool k, menu command
 * CM_FIRST_TOOL + k and tools[k] stay the same thing. Install_Tool_Menu puts the functions into
 * Hooks, and callers of those hooks then read the stored tools by slot number. Percent codes are
 * looked up at the time of expansion, not when the menu is loaded.
 */
#include "windows/tool_menu.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "windows/front_end_hooks.h"
#include "windows/front_end_text.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/render_control.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/tool_commands.h"


namespace {

// The separator before the first tool.
constexpr int TOOL_SEPARATOR_ID = 1;

std::vector<Tool> tools;

// Gives std::nullopt for a code it does not know, which drops the code. A known code with nothing
// stored gives an empty string instead, which still counts as a value.
std::optional<std::string> code_value(char code) {
  const auto last_render = [](const char* key) { return Read_Ini_String("LastRender", key, "", Paths.front_end_ini); };
  switch (code) {
    case '0': return last_render("SourceFile");
    case '1': return last_render("OutputFile");
    case '2': return last_render("SceneFile");
    case '3': return last_render("HistogramFile");
    case '4': return last_render("IniOutputFile");
    case 'D': return last_render("CurrentDirectory");
    case 'H': return Paths.home;
    case 'I': return Paths.home + "ini\\";
    case 'N': return Settings.SecondaryINIFile;
    case 'R': return Join_Folder(Settings.LastRenderPath, Settings.LastRenderName);
    case 'S': return Render_Setup.scene_file;
    case 'T': return Tool_File_Path();
    default: return std::nullopt;
  }
}

// Returns false for a slot outside the list and leaves both strings untouched. On a refusal both
// are filled in, so the return value alone tells whether the text may run.
bool expand_tool(int tool, std::string& command, std::string& expanded) {
  if (tool < 0 || tool >= static_cast<int>(tools.size())) return false;
  command = tools[static_cast<size_t>(tool)].command;
  // A blank command makes find_first_not_of return npos; std::min turns that into the command's
  // size, so substr gives "" instead of throwing. Two leading blanks give 2 and are cut off.
  std::string text = command.substr(std::min(command.size(), command.find_first_not_of(" \t")));
  // An extension may rewrite the command before its codes are expanded.
  if (Hooks.rewrite_tool_command != nullptr) text = Hooks.rewrite_tool_command(text);
  const ToolExpansion expansion = Expand_Tool_Command(text, code_value);
  expanded = expansion.text;
  if (!expansion.refusal.empty()) {
    Message_Printf("Tool command '%s' is not run: %s.\n", command.c_str(), expansion.refusal.c_str());
    return false;
  }
  return true;
}

std::string tool_help(int tool) {
  return tool >= 0 && tool < static_cast<int>(tools.size()) ? tools[static_cast<size_t>(tool)].help : std::string();
}

bool tool_debug() { return Read_Ini_Int("General", "Debug", 0, Tool_File_Path()) != 0; }

void reload() { Load_Tool_Menu(Tool_File_Path()); }

}  // namespace

std::string Tool_File_Path() { return Paths.home + "INI\\KLTOOLS.INI"; }

void Load_Tool_Menu(const std::string& file) {
  const HMENU popup = Tools_Popup();
  if (popup != nullptr) {
    DeleteMenu(popup, TOOL_SEPARATOR_ID, MF_BYCOMMAND);
    // Tries every slot, however many tools were loaded before; DeleteMenu just fails for an item
    // that is not there.
    for (int c = CM_FIRST_TOOL; c < CM_FIRST_TOOL + TOOL_SLOTS; c++) DeleteMenu(popup, c, MF_BYCOMMAND);
  }
  std::vector<std::string> messages;
  tools = Read_Tool_File([&](const char* section, const std::string& key) {
    return Read_Ini_String(section, key.c_str(), "", file);
  }, file, messages);
  // Without a popup the tools are still stored, and only the menu items are left out.
  for (size_t j = 0; j < tools.size() && popup != nullptr; j++) {
    if (j == 0) AppendMenuA(popup, MF_SEPARATOR, TOOL_SEPARATOR_ID, nullptr);
    AppendMenuA(popup, MF_STRING, CM_FIRST_TOOL + j, tools[j].menu.c_str());
  }
  // The line goes through "%s" because it may hold percent signs of its own.
  for (const std::string& line : messages) Message_Printf("%s", line.c_str());
  if (Main_Window != nullptr) DrawMenuBar(Main_Window);
}

void Install_Tool_Menu() {
  Hooks.reload_tool_menu = reload;
  Hooks.expand_tool_command = expand_tool;
  Hooks.tool_menu_help = tool_help;
  Hooks.tool_debug = tool_debug;
  reload();
}
