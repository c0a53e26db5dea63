#include "windows/commands.h"

#include "windows/display_bitmap.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/message_window.h"
#include "windows/render_control.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"

namespace {

bool in_range(int command, int first, int last) { return command >= first && command <= last && (command - first) % 5 == 0; }

void exit_command() {
  if (Render_Busy()) {
    if (MessageBoxA(Main_Window, "Kelna is currently rendering - do you want to stop ?", "Stop rendering ?",
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
      Request_Quit();
    return;
  }
  DestroyWindow(Main_Window);
}

}  // namespace

int Handle_Command(int command, LPARAM parameter) {
  // The on/off settings come first; some need nothing more.
  if (Toggle_Menu_Option(command)) return 1;

  if (in_range(command, CM_COMPLETION_EXIT, CM_COMPLETION_NOTHING)) {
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
  if (command >= CM_FIRST_TILE && command <= CM_LAST_TILE) {
    // Start-up asks with the parameter 1: the saved text colour stays.
    Use_Builtin_Tile(command - CM_FIRST_TILE, parameter == 1);
    return 1;
  }
  switch (command) {
    case CM_CLEAR_QUEUE: Clear_File_Queue(); return 1;
    case CM_REDISPLAY: Redisplay_Render_Window(); return 1;
    case CM_FORCE_8_BIT: Follow_8_Bit_Setting(); return 1;
    case CM_TILED_BACKGROUND: Tiling_Changed(); return 1;
    case CM_MESSAGE_FONT: Choose_Message_Font(); return 1;
    case CM_KEEP_ABOVE_MAIN: Recreate_Render_Window(); return 1;
    case CM_TRAY: Toggle_Tray(); return 0;
    case CM_COPY_PANE: Copy_Messages(); return 1;
    case CM_EXIT: exit_command(); return 1;
    case CM_START_RENDER:
    case CM_STOP_RENDER:
      if (Render_Busy()) {
        Request_Render_Stop();
      } else if (Front_End_Started()) {
        SetForegroundWindow(Main_Window);
        Start_Render(false);
      }
      return 1;
    case CM_CLOSE_RENDER_WINDOW: Close_Render_Window(); return 1;
    case CM_CLEAR_MESSAGES: Clear_Messages(); return 1;
    case CM_SAVE_SETTINGS_ON_EXIT:
      Write_Ini_Int("General", "SaveSettingsOnExit", Settings.SaveSettingsOnExit, Paths.front_end_ini);
      return 1;
    case CM_SINGLE_INSTANCE:
      Write_Ini_Int("General", "OneInstance", Settings.OneInstance, Paths.front_end_ini);
      return 1;
    case CM_PAUSE:
      if (Render_Busy()) Toggle_Pause();
      return 0;
    default: return 0;
  }
}
