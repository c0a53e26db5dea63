/*
 * Moves the front end's options between the global Settings object and an INI file. Most values
 * are read and written key by key, while the on/off options share one table that ties a menu
 * command to its variable and its key, and that table also drives the menu check marks. A missing
 * key, or a missing file, yields the fallback given at the read. Toggling an option changes only
 * memory and the menu; the file follows when the settings are written. Reader and writer must use
 * the same section and key for a value, or it falls back at the next start.
 */
#include "windows/settings.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "windows/menus.h"
#include "windows/region_selection.h"
#include "windows/resource_ids.h"

FrontEndSettings Settings;

namespace {

// One row for each option. The pointer to member lets a single loop reach a different field of
// Settings for each row, so a new option of this kind needs only a row here to be read, checked in
// the menu and, if marked, saved.
struct SettingToggle {
  int command;
  // An int and not a bool, because a value other than 0 and 1 can occur: UseFileTemplate falls
  // back to 2.
  int FrontEndSettings::*variable;
  int handled;       // flipping the variable is all the command does
  int save_on_exit;  // Write_Toggle_Settings writes it
  const char* section;
  const char* key;
  int fallback;
};

// UseRenderAnim lives in [MainWindows], with an s, unlike the other main-window keys; files
// written by earlier versions have it there.  OneInstance is written when its command is
// chosen, not on exit.
constexpr SettingToggle SettingToggles[] = {
    {CM_SAVE_SETTINGS_ON_EXIT, &FrontEndSettings::SaveSettingsOnExit, 0, 1, "General", "SaveSettingsOnExit", 1},
    {CM_KEEP_MESSAGES, &FrontEndSettings::KeepMessages, 1, 1, "Messages", "KeepMessages", 1},
    {CM_FORCE_8_BIT, &FrontEndSettings::Use8BitMode, 0, 1, "RenderWindow", "Use8BitMode", 0},
    {CM_MAKE_ACTIVE, &FrontEndSettings::MakeActive, 1, 1, "RenderWindow", "MakeActive", 1},
    {CM_KEEP_ABOVE_MAIN, &FrontEndSettings::KeepAboveMain, 0, 1, "RenderWindow", "KeepAboveMain", 1},
    {CM_HIDE_WITH_MAIN, &FrontEndSettings::HideWhenMainMinimized, 1, 1, "RenderWindow", "HideWhenMainMinimized", 1},
    {CM_ALERT_ON_COMPLETION, &FrontEndSettings::AlertOnCompletion, 1, 1, "Renderer", "AlertOnCompletion", 1},
    {CM_AUTO_RENDER, &FrontEndSettings::AutoRender, 1, 1, "Renderer", "AutoRender", 1},
    {CM_NO_SHELLOUT_WAIT, &FrontEndSettings::NoShelloutWait, 1, 1, "Renderer", "NoShelloutWait", 0},
    {CM_TIPS_ENABLED, &FrontEndSettings::TipsEnabled, 1, 1, "TipOfTheDay", "Enabled", 1},
    {CM_TILED_BACKGROUND, &FrontEndSettings::TileBackground, 0, 1, "General", "TileBackground", 1},
    {CM_FILE_TEMPLATE, &FrontEndSettings::UseFileTemplate, 1, 1, "General", "UseFileTemplate", 2},
    {CM_SYSTEM_NO_ACTIVE, &FrontEndSettings::SystemNoActive, 1, 1, "Renderer", "SystemNoActive", 0},
    {CM_SINGLE_INSTANCE, &FrontEndSettings::OneInstance, 0, 0, "General", "OneInstance", 0},
    {CM_USE_TOOLBAR, &FrontEndSettings::UseToolbar, 0, 1, "MainWindow", "UseToolbar", 1},
    {CM_USE_TOOLTIPS, &FrontEndSettings::UseTooltips, 1, 1, "MainWindow", "UseTooltips", 1},
    {CM_AUTO_CLOSE, &FrontEndSettings::AutoClose, 1, 1, "RenderWindow", "AutoClose", 0},
    {CM_USE_EXTENSIONS, &FrontEndSettings::UseExtensions, 1, 1, "GUIExtensions", "UseExtensions", 1},
    {CM_RENDER_ANIMATION, &FrontEndSettings::UseRenderAnim, 1, 1, "MainWindows", "UseRenderAnim", 0},
};

int screen_depth() {
  // A null window gives the device context of the whole screen.
  HDC dc = GetDC(nullptr);
  // Colour depth is the product of both: 32 bits on 1 plane give 32, 1 bit on 4 planes give 4.
  const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  return bits;
}

}  // namespace

std::string Read_Ini_String(const char* section, const char* key, const char* fallback, const std::string& file) {
  // The call gives no length of a value that did not fit; a result that fills the buffer
  // means it may have been cut, so read again with more room.
  for (DWORD size = 1024;; size *= 4) {
    std::vector<char> buffer(size);
    const DWORD n = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
    // n leaves out the terminator, so a cut value gives n = size - 1: with 1024, a result of 1023
    // fails the test and the next try uses 4096. A value of exactly 1023 characters is simply read
    // twice. Growth ends at 16777216, where whatever fitted is returned, so the loop cannot run
    // for ever.
    if (n + 1 < size || size >= (1u << 24)) return std::string(buffer.data(), n);
  }
}

int Read_Ini_Int(const char* section, const char* key, int fallback, const std::string& file) {
  // The call takes and returns the number as unsigned; the cast brings a fallback such as -1 back
  // to its signed value.
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file.c_str()));
}

void Write_Ini_String(const char* section, const char* key, const std::string& value, const std::string& file) {
  // An empty string is stored as a key with an empty value. Only a null pointer would delete the
  // key, and c_str() never gives one.
  WritePrivateProfileStringA(section, key, value.c_str(), file.c_str());
}

void Write_Ini_Int(const char* section, const char* key, int value, const std::string& file) {
  // Room for the longest int, -2147483648, which takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(section, key, text, file.c_str());
}

void Read_Toggle_Settings(const std::string& file) {
  // The number is kept as read, not reduced to 0 or 1, so a 2 stays a 2 until the option is
  // toggled.
  for (const SettingToggle& t : SettingToggles) Settings.*t.variable = Read_Ini_Int(t.section, t.key, t.fallback, file);
}

void Write_Toggle_Settings(const std::string& file) {
  // Options with save_on_exit 0 are passed over, so their keys keep what the file already holds.
  for (const SettingToggle& t : SettingToggles)
    if (t.save_on_exit) Write_Ini_Int(t.section, t.key, Settings.*t.variable, file);
}

// Flips the option of a command and updates its check mark. The result 1 means that nothing is
// left to do; 0 means either that the command is not in the table or that the caller still has to
// act on the new value.
int Toggle_Menu_Option(int command) {
  for (const SettingToggle& t : SettingToggles) {
    if (t.command != command) continue;
    int& value = Settings.*t.variable;
    // Any nonzero value counts as on: 2 becomes 0, and the next toggle gives 1, not 2 again.
    value = value == 0 ? 1 : 0;
    Check_Menu_Item(command, value != 0);
    return t.handled;
  }
  return 0;
}

void Check_All_Toggles() {
  // Brings the whole menu in line with Settings, for when the values did not change through
  // Toggle_Menu_Option.
  for (const SettingToggle& t : SettingToggles) Check_Menu_Item(t.command, Settings.*t.variable != 0);
}

// Fills Settings from file f. The paths below are made by plain joining, so home has to end with a
// backslash.
void Read_Front_End_Settings(const std::string& f, const std::string& home) {
  // A reference, so each assignment below changes the global object itself.
  FrontEndSettings& s = Settings;
  s.ShowCmd = Read_Ini_Int("MainWindow", "ShowCmd", 1, f);
  s.MinPositionX = Read_Ini_Int("MainWindow", "MinPositionX", -1, f);
  s.MinPositionY = Read_Ini_Int("MainWindow", "MinPositionY", -1, f);
  s.MaxPositionX = Read_Ini_Int("MainWindow", "MaxPositionX", -1, f);
  s.MaxPositionY = Read_Ini_Int("MainWindow", "MaxPositionY", -1, f);
  s.NormalPositionLeft = Read_Ini_Int("MainWindow", "NormalPositionLeft", 128, f);
  s.NormalPositionTop = Read_Ini_Int("MainWindow", "NormalPositionTop", 128, f);
  s.NormalPositionRight = Read_Ini_Int("MainWindow", "NormalPositionRight", -1, f);
  s.NormalPositionBottom = Read_Ini_Int("MainWindow", "NormalPositionBottom", -1, f);
  // The file stores the menu command number as the priority, 2280 for the fallback. Render
  // priority and Completion below work the same way, so renumbering those commands would change
  // the meaning of files already saved.
  s.GuiPriority = Read_Ini_Int("MainWindow", "Priority", CM_GUI_PRIORITY_NORMAL, f);

  s.RenderWindowX = Read_Ini_Int("RenderWindow", "NormalPositionX", 256, f);
  s.RenderWindowY = Read_Ini_Int("RenderWindow", "NormalPositionY", 256, f);
  s.RenderWindowFlags = Read_Ini_Int("RenderWindow", "Flags", 0, f);

  s.Font = Read_Ini_String("Messages", "Font", "Lucida Console", f);
  if (s.Font.size() > 255) s.Font.resize(255);  // a font face name is short
  s.FontSize = Read_Ini_Int("Messages", "FontSize", 8, f);
  s.FontWeight = Read_Ini_Int("Messages", "FontWeight", 400, f);
  s.FastScroll = Read_Ini_Int("Messages", "FastScroll", 0, f);

  s.AlertSound = Read_Ini_Int("Renderer", "AlertSound", 64, f);
  s.RenderPriority = Read_Ini_Int("Renderer", "Priority", CM_RENDER_PRIORITY_NORMAL, f);
  s.Completion = Read_Ini_Int("Renderer", "Completion", CM_COMPLETION_BEEP, f);

  s.NoPaletteWarn = Read_Ini_Int("General", "NoPaletteWarn", 0, f);
  s.LastRenderName = Read_Ini_String("General", "LastRenderName", "", f);
  s.LastRenderPath = Read_Ini_String("General", "LastRenderPath", "", f);
  s.LastQueuePath = Read_Ini_String("General", "LastQueuePath", "", f);
  s.LastBitmapName = Read_Ini_String("General", "LastBitmapName", "*.bmp", f);
  s.LastBitmapPath = Read_Ini_String("General", "LastBitmapPath", "", f);
  // The joined string is a temporary, but it lives until the whole statement ends, so the pointer
  // stays valid during the read.
  s.LastINIPath = Read_Ini_String("General", "LastINIPath", (home + "renderer").c_str(), f);
  s.SecondaryINIFile = Read_Ini_String("General", "SecondaryINIFile", (home + "renderer\\quickres.ini").c_str(), f);
  s.SecondaryINISection = Read_Ini_String("General", "SecondaryINISection", "[160x120, No AA]", f);
  if (s.SecondaryINISection.size() > 63) s.SecondaryINISection.resize(63);  // an INI section name
  // The fallback depends on the screen: "0" at 24 or 32 bits, "1" at 8 bits or fewer. A value in
  // the file wins whatever the depth.
  s.BackgroundFile = Read_Ini_String("General", "BackgroundFile", screen_depth() > 8 ? "0" : "1", f);
  s.TextColour = Read_Ini_Int("General", "TextColour", 16777215, f);
  // Without a saved colour the current system button colour is used. Once the settings have been
  // written, the file's number applies, even if the system colours change later.
  s.BackgroundColour = Read_Ini_Int("General", "BackgroundColour", static_cast<int>(GetSysColor(COLOR_BTNFACE)), f);
  s.Debug = Read_Ini_Int("General", "Debug", 0, f);
  s.UseCtl3d = Read_Ini_Int("General", "UseCtl3d", 1, f);
  s.DropToEditor = Read_Ini_Int("General", "DropToEditor", 1, f);
  s.UseEditors = Read_Ini_Int("General", "UseEditors", 1, f);
  s.CommandLine = Read_Ini_String("General", "CommandLine", "", f);
  s.UseW95UserInterface = Read_Ini_Int("General", "UseW95UserInterface", 1, f);

  Read_Toggle_Settings(f);
}

// Saves Settings to file f, and changes CommandLine in memory on the way.
void Write_Front_End_Settings(const std::string& f, const std::string& one_shot_region) {
  FrontEndSettings& s = Settings;
  // Has to come before CommandLine is written further down, so that the one-shot region passed in
  // does not return as part of the saved command line at the next start.
  s.CommandLine = Remove_Region(s.CommandLine, one_shot_region);

  Write_Ini_Int("MainWindow", "ShowCmd", s.ShowCmd, f);
  Write_Ini_Int("MainWindow", "NormalPositionLeft", s.NormalPositionLeft, f);
  Write_Ini_Int("MainWindow", "NormalPositionTop", s.NormalPositionTop, f);
  Write_Ini_Int("MainWindow", "NormalPositionRight", s.NormalPositionRight, f);
  Write_Ini_Int("MainWindow", "NormalPositionBottom", s.NormalPositionBottom, f);
  // Written under the key "Priority", the name used by the reader, though the field is called
  // GuiPriority; [Renderer] has a key of the same name for the render priority.
  Write_Ini_Int("MainWindow", "Priority", s.GuiPriority, f);

  Write_Ini_Int("RenderWindow", "NormalPositionX", s.RenderWindowX, f);
  Write_Ini_Int("RenderWindow", "NormalPositionY", s.RenderWindowY, f);
  Write_Ini_Int("RenderWindow", "Flags", s.RenderWindowFlags, f);

  Write_Ini_Int("Messages", "FontSize", s.FontSize, f);
  Write_Ini_Int("Messages", "FontWeight", s.FontWeight, f);
  Write_Ini_Int("Messages", "FastScroll", s.FastScroll, f);
  Write_Ini_String("Messages", "Font", s.Font, f);

  Write_Ini_Int("Renderer", "AlertSound", s.AlertSound, f);
  Write_Ini_Int("Renderer", "Priority", s.RenderPriority, f);
  Write_Ini_Int("Renderer", "Completion", s.Completion, f);

  Write_Ini_Int("General", "TextColour", s.TextColour, f);
  Write_Ini_Int("General", "BackgroundColour", s.BackgroundColour, f);
  Write_Ini_Int("General", "DropToEditor", s.DropToEditor, f);
  Write_Ini_String("General", "LastRenderName", s.LastRenderName, f);
  Write_Ini_String("General", "LastRenderPath", s.LastRenderPath, f);
  Write_Ini_String("General", "LastQueuePath", s.LastQueuePath, f);
  Write_Ini_String("General", "LastBitmapName", s.LastBitmapName, f);
  Write_Ini_String("General", "LastBitmapPath", s.LastBitmapPath, f);
  Write_Ini_String("General", "LastINIPath", s.LastINIPath, f);
  Write_Ini_String("General", "SecondaryINIFile", s.SecondaryINIFile, f);
  Write_Ini_String("General", "SecondaryINISection", s.SecondaryINISection, f);
  Write_Ini_String("General", "BackgroundFile", s.BackgroundFile, f);
  Write_Ini_String("General", "CommandLine", s.CommandLine, f);

  // The on/off options are not in the lists above; the table supplies their sections and keys.
  Write_Toggle_Settings(f);
  // Written at each save, so the entry tells which settings version last wrote the file.
  Write_Ini_String("General", "Version", SETTINGS_VERSION, f);
}
