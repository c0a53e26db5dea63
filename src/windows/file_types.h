#pragma once
// File types by extension and the path splitting of the Windows program.  Paths use '\'
// and accept '/' too.
#include <string>
#include <string_view>

enum FileType {
  FILE_TYPE_SCENE = 0,  // .kln and .inc: scene text
  FILE_TYPE_INI = 2,
  FILE_TYPE_PPM = 4,
  FILE_TYPE_PGM = 5,
  FILE_TYPE_PBM = 6,
  FILE_TYPE_PNG = 7,
  FILE_TYPE_GIF = 8,
  FILE_TYPE_BMP = 9,
  FILE_TYPE_OTHER = 10,
};

// The type of a file by the extension of its last path component.
int Get_File_Type(std::string_view path);

// Everything up to and including the last separator (empty when there is none).
std::string Path_Directory(std::string_view path);
// The rest: the file name with its extension.
std::string Path_File_Name(std::string_view path);

// A relative name joined to the current folder with one backslash between; an empty name, and
// one that starts at a drive ("C:") or at the root ("\", "/", "\\server"), stay as they are.
std::string Make_Absolute_Path(std::string_view name, std::string_view current_folder);

// A path's folder (as Path_Directory), the file name's base and its extension: the text from
// the name's last dot, dot included (empty when the name has none).
struct FileNameParts {
  std::string folder;
  std::string base;
  std::string extension;
};
FileNameParts Split_File_Name(std::string_view path);
