/*
 * Turns a command number into its action. Handle_Command tries the on/off options first, then the
 * tools, then refuses what may not run during a render, and only then looks at the number ranges
 * and the single commands. Most actions change Settings or Render_Setup and bring the menus or
 * windows into line, or lead to Start_Render, in some cases after the extensions were offered the
 * file. Hooks stand for optional parts, so each is tested for null before it is called.
 */
#include "windows/commands.h"

#include <commdlg.h>

#include <string>

#include "windows/about_dialog.h"
#include "windows/dialog_support.h"
#include "windows/display_bitmap.h"
#include "windows/file_dialogs.h"
#include "windows/file_queue.h"
#include "windows/file_queue_dialog.h"
#include "windows/file_types.h"
#include "windows/front_end_hooks.h"
#include "windows/front_end_text.h"
#include "windows/help.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/message_window.h"
#include "windows/render_control.h"
#include "windows/render_window.h"
#include "windows/rerun_dialogs.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/settings_dialogs.h"
#include "windows/startup.h"
#include "windows/tool_runner.h"
#include "windows/toolbar.h"

namespace {

// The colour choosers keep the user's own colours between uses.
COLORREF custom_colours[16] = {};

// Members of such a group lie five apart. A number in between, such as first + 3, is not a member
// and goes on to the later tests.
bool in_range(int command, int first, int last) { return command >= first && command <= last && (command - first) % 5 == 0; }

// The item names what a click will do, not the present state: while tiling is on it offers the
// plain background.
void tile_item_text() {
  Modify_Menu_Item(CM_TILED_BACKGROUND, Settings.TileBackground ? "&Select Plain Background" : "&Select Tiled Background");
}

// A file chosen or named becomes the scene file and renders.
void render_file(const std::string& path) {
  const SplitPath split = Split_Folder(path);
  Settings.LastRenderPath = split.folder;
  Settings.LastRenderName = split.name;
  Render_Setup.scene_file = path;
  Start_Render(false);
}

void exit_command() {
  // Without an active editor, or without the hook, nothing stands against closing. The editor is
  // asked before the render question, and its answer counts in both branches below.
  const bool editor_agrees = !Editor_Active() || Hooks.editor.can_close == nullptr || Hooks.editor.can_close();
  if (Render_Busy()) {
    // During a render the window is not destroyed here. A quit is only requested, and only when
    // the user says yes and the editor agreed.
    if (MessageBoxA(Main_Window, "Kelna is currently rendering - do you want to stop ?", "Stop rendering ?",
                    MB_YESNO | MB_ICONQUESTION) == IDYES && editor_agrees)
      Request_Quit();
    return;
  }
  if (!editor_agrees) return;
  // The help files are closed while the main window still exists.
  Close_Help_Files();
  DestroyWindow(Main_Window);
}

// The start and stop commands both come here; whether a render is busy decides which of the two
// happens.
void start_or_stop() {
  if (Render_Busy()) {
    Request_Render_Stop();
    return;
  }
  if (!Front_End_Started()) return;
  // A false result from the editor's save step gives up the render.
  if (Editor_Active() && Hooks.editor.save_modified != nullptr && !Hooks.editor.save_modified()) return;
  // The message tab is taken to have no file of its own, so the scene already in Render_Setup is
  // used.
  if (Editor_Message_Tab_Active()) {
    SetForegroundWindow(Main_Window);
    if (!Offer_To_Extensions(2, Render_Setup.scene_file)) Start_Render(false);
    return;
  }
  const std::string file = Hooks.editor.current_file != nullptr ? Hooks.editor.current_file() : std::string();
  if (file.empty()) {
    MessageBoxA(Main_Window, "No file to render in current editor tab!", "Cannot render", MB_OK | MB_ICONWARNING);
    return;
  }
  // Scenes and INI files render; another file renders when no extension takes it.
  const int type = Get_File_Type(file);
  // The tests stop at the first that holds, so extensions are not asked about scene and INI files.
  if (type == FILE_TYPE_SCENE || type == FILE_TYPE_INI || !Offer_To_Extensions(1, file)) render_file(file);
}

// The short settings step of the rerun commands: the command line, then the rerun.
void short_settings_step(int selector) {
  // The selector is set before the dialog opens and stays set through Start_Render. It goes back
  // to 0 on every way out, also after a cancel, so that a later render does not inherit it.
  Render_Setup.rerun_selector = selector;
  // Busy is tested here, after the dialog, because any earlier test may be out of date by the time
  // the user closes it.
  if (Command_Line_Dialog(Main_Window) == 1 && !Render_Busy()) {
    Start_Render(true);
  }
  Render_Setup.rerun_selector = 0;
}

// The setting is passed by reference, so background and text colour share this code. The dialog
// opens at the present colour, and a cancel leaves the setting and the messages as they were.
void choose_colour(int& setting) {
  CHOOSECOLORA choice = {};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = Main_Window;
  choice.rgbResult = static_cast<COLORREF>(setting);
  choice.lpCustColors = custom_colours;
  choice.Flags = CC_RGBINIT | CC_PREVENTFULLOPEN;
  if (!ChooseColorA(&choice)) return;
  setting = static_cast<int>(choice.rgbResult);
  Repaint_Messages();
}

// Choosing a tile also switches tiling on, so the setting, the check mark and the item's text are
// brought into line together.
void tile_chosen() {
  Settings.TileBackground = 1;
  Check_Menu_Item(CM_TILED_BACKGROUND, true);
  tile_item_text();
}

void browse_tile() {
  const auto path = Browse_Tile_Bitmap(Main_Window);
  if (!path) return;
  // A file that fails to load leaves the tiling setting and its menu item unchanged.
  if (!Use_Tile_File(*path, true)) {
    MessageBoxA(Main_Window, "Failed to load bitmap file", "Error", MB_OK | MB_ICONERROR);
    return;
  }
  tile_chosen();
}

// Start-up asks with the parameter 1: the saved text colour stays.
void builtin_tile(int n, LPARAM parameter) {
  if (Use_Builtin_Tile(n, parameter == 1)) tile_chosen();
}

void keep_above_main_flipped() {
  // The hide command is available only while the render window is not kept above the main one.
  Enable_Menu_Item(CM_HIDE_WITH_MAIN, !Settings.KeepAboveMain);
  Recreate_Render_Window();
}

void pause_command(LPARAM parameter) {
  // A click has pressed or released the button already; a menu, key or other program flips it.
  if (!Render_Busy()) {
    // A click during no render has still pressed the button, so it is released again.
    Check_Toolbar_Button(CM_PAUSE, false);
    return;
  }
  // After a toolbar click the button already shows the wanted state. For other sources it is set
  // to the opposite of the present state, so the lines below can treat both cases alike.
  if (!From_Toolbar(parameter) || Main_Toolbar() == nullptr) Check_Toolbar_Button(CM_PAUSE, !Render_State.paused);
  const bool pressed = Main_Toolbar() != nullptr ? Toolbar_Button_Checked(CM_PAUSE) : !Render_State.paused;
  // Toggling only on a difference keeps button and render in step. If a running render is paused
  // from the menu, the button becomes pressed while paused is still 0, so the pause is toggled
  // once.
  if (pressed != (Render_State.paused != 0)) Toggle_Pause();
}

void restart_for_editor() {
  if (Render_Busy()) return;  // restarting would end the render
  if (MessageBoxA(Main_Window, "Kelna for Windows needs to re-start for this to take effect.\n\nRe-start Kelna ?",
                  "Re-start Kelna for Windows ?", MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // The new value comes from whether the editor is active now, not from the stored setting.
  Settings.UseEditors = Editor_Active() ? 0 : 1;
  Write_Ini_Int("General", "UseEditors", Settings.UseEditors, Paths.front_end_ini);
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, sizeof module);
  // The settings are saved as the window goes; the new program starts once this one's
  // window is gone, so a single instance does not hand over to it.
  DestroyWindow(Main_Window);
  // The quotes keep a program path with blanks in one piece.
  Run_Tool_Command("\"" + std::string(module) + "\"");
}

void open_web_page(const char* key, const char* caption) {
  const std::string address = Read_Ini_String("General", key, "", Paths.front_end_ini);
  // An address that is absent or empty leads to a message naming the key to set, and nothing is
  // run.
  if (address.empty()) {
    const std::string text = std::string("No web address is set for this item (") + key +
                             " in the [General] section of KLENGINE.INI).";
    Message_Box(text.c_str(), caption);
    return;
  }
  Run_Tool_Command("$S " + address);
}

void tool_command(int tool) {
  if (Hooks.expand_tool_command == nullptr) return;
  std::string command, expanded;
  if (!Hooks.expand_tool_command(tool, command, expanded)) return;
  // In debug mode the command is shown before and after expansion and is not run.
  if (Hooks.tool_debug != nullptr && Hooks.tool_debug()) {
    Message_Printf("Tool request - in '%s', out '%s'\n", command.c_str(), expanded.c_str());
    return;
  }
  Run_Tool_Command(expanded);
}

void editor_tab_changed(LPARAM flags) {
  if (!Editor_Active() || Main_Window == nullptr) return;
  // This flag brings back the main menu and the plain title, disables Save and ends the function,
  // so the other flag is not looked at.
  if (flags & 0x20) {
    Build_Main_Menu(Main_Menu_Bar(), nullptr);
    Enable_Menu_Item(CM_EDITOR_SAVE, false);
    SetWindowTextA(Main_Window, "Kelna for Windows");
    return;
  }
  if (Hooks.editor.menu_handle != nullptr) {
    HMENU popups[6];
    // The last two menus change places: position 4 gets the editor's menu 5 and position 5 its
    // menu 4.
    for (int i = 0; i < 6; i++) popups[i] = Hooks.editor.menu_handle(i == 4 ? 5 : i == 5 ? 4 : i);
    Build_Editor_Menu(Main_Menu_Bar(), popups);
  }
  Enable_Menu_Item(CM_EDITOR_SAVE, (flags & 0x40) != 0);
  const std::string file = Hooks.editor.current_file != nullptr ? Hooks.editor.current_file() : std::string();
  // The joined title is a temporary string that lives until the call has returned, so its pointer
  // stays valid.
  SetWindowTextA(Main_Window, file.empty() ? "Kelna for Windows" : ("Kelna - " + file).c_str());
}

// Commands that start a render do nothing while one runs or its thread still exists.
bool idle_only(int command) {
  // A new command that starts a render or restarts the program belongs in this list;
  // Handle_Command asks it before any of the cases run.
  switch (command) {
    case CM_RENDER_SETTINGS:
    case CM_CONTINUE:
    case CM_DEMO:
    case CM_RERUN_LAST:
    case CM_SELECT_AND_RENDER:
    case CM_USE_EDITOR: return true;
    default: return command >= CM_FIRST_RERUN && command <= CM_LAST_RERUN;
  }
}

}  // namespace

int Handle_Command(int command, LPARAM parameter) {
  // The on/off settings come first; some need nothing more.
  if (Toggle_Menu_Option(command)) return 1;
  // Tools are passed on by their position, counted from 0 at CM_FIRST_TOOL.
  if (command >= CM_FIRST_TOOL && command <= CM_LAST_TOOL) {
    tool_command(command - CM_FIRST_TOOL);
    return 1;
  }
  // A refused command still counts as handled, so the default procedure does not see it.
  if (idle_only(command) && Render_Busy()) return 1;

  if (in_range(command, CM_COMPLETION_EXIT, CM_COMPLETION_NOTHING)) {
    // The command number itself is the stored value, here and for both priorities. Renumbering
    // these commands would change the meaning of saved settings.
    Settings.Completion = command;
    Check_Menu_Group(CM_COMPLETION_EXIT, CM_COMPLETION_NOTHING, 5, command);
    return 1;
  }
  if (in_range(command, CM_GUI_PRIORITY_LOWEST, CM_GUI_PRIORITY_HIGHEST)) {
    Settings.GuiPriority = command;
    Check_Menu_Group(CM_GUI_PRIORITY_LOWEST, CM_GUI_PRIORITY_HIGHEST, 5, command);
    Set_Gui_Priority(command);
    return 1;
  }
  if (in_range(command, CM_RENDER_PRIORITY_LOWEST, CM_RENDER_PRIORITY_HIGHEST)) {
    Settings.RenderPriority = command;
    Check_Menu_Group(CM_RENDER_PRIORITY_LOWEST, CM_RENDER_PRIORITY_HIGHEST, 5, command);
    Set_Render_Priority(command);
    return 1;
  }
  if (command >= CM_FIRST_RERUN && command <= CM_LAST_RERUN) {
    // The selector is derived with a fixed number, so moving the rerun commands means changing it
    // too.
    short_settings_step(command - 2498);
    return 1;
  }
  if (command >= CM_FIRST_TILE && command <= CM_LAST_TILE) {
    builtin_tile(command - CM_FIRST_TILE, parameter);
    return 1;
  }
  switch (command) {
    case CM_CLEAR_QUEUE: Clear_File_Queue(); return 1;
    case CM_RENDER_SETTINGS:
      // The extensions are asked last, only once the dialog was accepted and no render is busy. If
      // one takes the scene, no render starts here.
      if (Render_Settings_Dialog(Main_Window) == 1 && !Render_Busy() &&
          !Offer_To_Extensions(3, Render_Setup.scene_file))
        Start_Render(false);
      return 1;
    case CM_CONTINUE:
      // Both fields hold for this one call and are reset when it returns, so the next render does
      // not continue by accident.
      Render_Setup.rerun_selector = 1;
      Render_Setup.continue_render = true;
      Start_Render(true);
      Render_Setup.rerun_selector = 0;
      Render_Setup.continue_render = false;
      return 1;
    case CM_DEMO:
      if (Hooks.run_demo_from_menu != nullptr) Hooks.run_demo_from_menu();
      else Message_Box("The demonstration is not part of this build.", "Cannot run demo");
      return 1;
    case CM_REDISPLAY: Redisplay_Render_Window(); return 1;
    case CM_COPY_PANE: Copy_Messages(); return 1;
    case CM_EXIT: exit_command(); return 1;
    case CM_FILE_QUEUE: File_Queue_Dialog(Main_Window); return 1;
    case CM_START_RENDER:
    case CM_STOP_RENDER: start_or_stop(); return 1;
    case CM_FORCE_8_BIT: Follow_8_Bit_Setting(); return 1;
    case CM_ABOUT: Start_About_Sequence(); return 1;
    case CM_HELP_INDEX: Show_Help(FRONT_END_HELP, HELP_AT_INDEX); return 1;
    case CM_HELP_BUGS: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 5); return 1;
    case CM_HELP_ON_HELP: Show_Help(FRONT_END_HELP, HELP_ON_USING_HELP); return 1;
    case CM_HELP_TOPIC_8: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 8); return 1;
    case CM_HELP_TOPIC_7: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 7); return 1;
    case CM_HELP_TOPIC_6: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 6); return 1;
    case CM_SCENE_LANGUAGE_HELP: Show_Help(SCENE_LANGUAGE_HELP, HELP_AT_INDEX); return 1;
    case CM_EDITOR_CONTEXT_HELP:
      if (!Editor_Message_Tab_Active() && Hooks.editor.command != nullptr) Hooks.editor.command(command);
      return 1;
    case CM_RERUN_LAST: short_settings_step(1); return 1;
    case CM_RERUN_DIALOG:
      // A result of 0 means nothing was chosen; any other is used directly as the selector.
      if (const int chosen = Rerun_Dialog(Main_Window); chosen != 0) short_settings_step(chosen);
      return 1;
    case CM_SELECT_AND_RENDER:
      if (const auto path = Browse_Render_File(Main_Window)) {
        // The chosen file becomes the scene file even when an extension then takes it.
        Render_Setup.scene_file = *path;
        if (!Offer_To_Extensions(4, *path)) Start_Render(false);
      }
      return 1;
    case CM_TILED_BACKGROUND: Tiling_Changed(); return 1;
    case CM_BACKGROUND_COLOUR: choose_colour(Settings.BackgroundColour); return 1;
    case CM_BROWSE_TILE: browse_tile(); return 1;
    case CM_TEXT_COLOUR: choose_colour(Settings.TextColour); return 1;
    case CM_MESSAGE_FONT: Choose_Message_Font(); return 1;
    case CM_KEEP_ABOVE_MAIN: keep_above_main_flipped(); return 1;
    case CM_CLOSE_RENDER_WINDOW: Close_Render_Window(); return 1;
    case CM_CLEAR_MESSAGES:
      Clear_Messages();
      // The messages are cleared even without a window. When there is one, UpdateWindow repaints
      // it at once instead of waiting for the queue.
      if (const HWND messages = Message_Window_Handle()) {
        InvalidateRect(messages, nullptr, TRUE);
        UpdateWindow(messages);
      }
      return 1;
    case CM_SAVE_SETTINGS_ON_EXIT:
      // Written at once instead of being left for the exit.
      Write_Ini_Int("General", "SaveSettingsOnExit", Settings.SaveSettingsOnExit, Paths.front_end_ini);
      return 1;
    case CM_SHOW_TIP:
      if (Hooks.show_tip_dialog != nullptr) Hooks.show_tip_dialog();
      else Message_Box("Tips of the day are not part of this build.", "Tip Of The Day");
      return 1;
    case CM_EDITOR_OPEN:
    case CM_EDITOR_NEW:
    case CM_EDITOR_SAVE:
    case CM_EDITOR_CLOSE:
    case CM_EDITOR_PREVIOUS_TAB:
    case CM_EDITOR_NEXT_TAB:
      // These go to the editor when it is active; the 0 returned lets the default procedure see
      // them as well.
      if (Editor_Active() && Hooks.editor.command != nullptr) Hooks.editor.command(command);
      return 0;
    case CM_LEGAL_STATEMENT: Show_Legal_Statement(); return 1;
    case CM_SINGLE_INSTANCE:
      Write_Ini_Int("General", "OneInstance", Settings.OneInstance, Paths.front_end_ini);
      return 1;
    case CM_USE_TOOLBAR: Show_Toolbar(Settings.UseToolbar != 0); return 1;
    case CM_DROP_TO_EDITOR:
    case CM_DROP_TO_RENDERER:
      // One setting serves both commands, so exactly one of the two items is checked.
      Settings.DropToEditor = command == CM_DROP_TO_EDITOR ? 1 : 0;
      Check_Menu_Item(CM_DROP_TO_EDITOR, Settings.DropToEditor != 0);
      Check_Menu_Item(CM_DROP_TO_RENDERER, Settings.DropToEditor == 0);
      return 0;
    case CM_USE_EDITOR: restart_for_editor(); return 1;
    // The parameter goes along because it tells a toolbar click from other sources.
    case CM_PAUSE: pause_command(parameter); return 0;
    case CM_TRAY: Toggle_Tray(); return 0;
    case CM_FORUM: open_web_page("ForumAddress", "Cannot open the forum"); return 1;
    case CM_WEB_SITE: open_web_page("WebSite", "Cannot open web site"); return 1;
    case CM_COMPETITION_SITE: open_web_page("CompetitionWebSite", "Cannot open web site"); return 1;
    case CM_RELOAD_TOOLS:
      // The extensions receive their event before the tool menu is reloaded.
      Extensions_Event(9, 0);
      if (Hooks.reload_tool_menu != nullptr) Hooks.reload_tool_menu();
      return 0;
    case CM_EDITOR_TAB_CHANGED: editor_tab_changed(parameter); return 1;
    case CM_EDITOR_SAVE_STATE: Enable_Menu_Item(CM_EDITOR_SAVE, parameter != 0); return 1;
    case IDC_SECTION_BOX: Section_Box_Changed(); return 1;
    // The numbers just after the save-state note, up to the last editor note, are accepted without
    // any action. Everything else unknown is left to the default procedure.
    default: return command > CM_EDITOR_SAVE_STATE && command <= CM_LAST_EDITOR_NOTE ? 1 : 0;
  }
}
