#pragma once
// The two help files in the home folder's help folder: the front end's and the scene
// language's.  A missing file is said so in a box; the help system is asked only for files
// that exist (it answers success without showing anything when a file is missing).
#include <string>

enum HelpFile { FRONT_END_HELP, SCENE_LANGUAGE_HELP };
enum HelpRequest { HELP_AT_INDEX, HELP_AT_TOPIC, HELP_ON_USING_HELP };

std::string Help_File_Path(HelpFile file);
bool Help_File_Exists(HelpFile file);
// Shows the help; topic counts for HELP_AT_TOPIC only.
void Show_Help(HelpFile file, HelpRequest request, int topic = 0);
// Closes the help windows opened (at exit and before a quit).
void Close_Help_Files();
