#pragma once
// The Tools menu: up to 32 commands from INI\KLTOOLS.INI, whose percent codes expand to the
// last render's files, the program's folders and settings when the item is chosen.
#include <string>

// Start-up: the menu is loaded and the commands learn of the tools.
void Install_Tool_Menu();

// The tool file's path.
std::string Tool_File_Path();
// Empties the tool slots and the menu's tool items, then fills them from the file.
void Load_Tool_Menu(const std::string& file);
