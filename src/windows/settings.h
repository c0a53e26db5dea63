#pragma once
// The front end's own settings, kept in KLENGINE.INI apart from the engine's render options:
// read once at start-up, written on exit when SaveSettingsOnExit is on.  The on/off settings
// that menu commands flip are rows of SettingToggles.
#include <string>

struct FrontEndSettings {
  // [MainWindow]: the main window's placement and the GUI thread's priority command.
  int ShowCmd, MinPositionX, MinPositionY, MaxPositionX, MaxPositionY;
  int NormalPositionLeft, NormalPositionTop, NormalPositionRight, NormalPositionBottom;
  int GuiPriority;
  int UseToolbar, UseTooltips;
  // [RenderWindow]
  int RenderWindowX, RenderWindowY, RenderWindowFlags;
  int Use8BitMode, MakeActive, KeepAboveMain, HideWhenMainMinimized, AutoClose;
  // [Messages]
  std::string Font;
  int FontSize, FontWeight, FastScroll;
  int KeepMessages;
  // [Renderer]
  int AlertSound, RenderPriority, Completion;
  int AlertOnCompletion, AutoRender, NoShelloutWait, SystemNoActive;
  // [General]
  int NoPaletteWarn;
  std::string LastRenderName, LastRenderPath, LastQueuePath, LastBitmapName, LastBitmapPath, LastINIPath;
  std::string SecondaryINIFile, SecondaryINISection, BackgroundFile;
  int TextColour, BackgroundColour;
  int Debug, UseCtl3d, DropToEditor, UseEditors;
  std::string CommandLine;  // the user's extra render options
  int UseW95UserInterface;
  int SaveSettingsOnExit, TileBackground, UseFileTemplate, OneInstance;
  // [TipOfTheDay], [GUIExtensions], [MainWindows]
  int TipsEnabled, UseExtensions, UseRenderAnim;
};

extern FrontEndSettings Settings;

// The version text written to the file; another value means another version wrote it.
constexpr const char* SETTINGS_VERSION = "unofficial-win32";

// Private-profile access.  Strings of any length are read whole.
std::string Read_Ini_String(const char* section, const char* key, const char* fallback, const std::string& file);
int Read_Ini_Int(const char* section, const char* key, int fallback, const std::string& file);
void Write_Ini_String(const char* section, const char* key, const std::string& value, const std::string& file);
void Write_Ini_Int(const char* section, const char* key, int value, const std::string& file);

// home: the installation folder (ends with a backslash); some defaults lie below it.
void Read_Front_End_Settings(const std::string& file, const std::string& home);
// Strips the one-shot region from the command line first.
void Write_Front_End_Settings(const std::string& file, const std::string& one_shot_region);
void Read_Toggle_Settings(const std::string& file);
void Write_Toggle_Settings(const std::string& file);

// Flips the setting of a command and its menu mark; returns 1 when that is all the command
// does, 0 when the command handler acts on it too (or the command has no setting).
int Toggle_Menu_Option(int command);
// Sets every toggle command's check mark from its setting.
void Check_All_Toggles();
