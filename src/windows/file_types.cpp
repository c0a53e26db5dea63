#include "windows/file_types.h"

#include <cctype>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

size_t name_start(std::string_view path) {
  for (size_t i = path.size(); i > 0; i--)
    if (is_separator(path[i - 1])) return i;
  return 0;
}

}  // namespace

int Get_File_Type(std::string_view path) {
  // The extension belongs to the file name only: a dot in a folder name ("C:\my.dir\readme")
  // is no extension.
  const std::string_view name = path.substr(name_start(path));
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return FILE_TYPE_OTHER;
  std::string ext;
  for (char c : name.substr(dot)) ext += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr struct {
    const char* ext;
    int type;
  } types[] = {{".KLN", FILE_TYPE_SCENE}, {".INC", FILE_TYPE_SCENE}, {".INI", FILE_TYPE_INI},
               {".PPM", FILE_TYPE_PPM},   {".PGM", FILE_TYPE_PGM},   {".PBM", FILE_TYPE_PBM},
               {".PNG", FILE_TYPE_PNG},   {".GIF", FILE_TYPE_GIF},   {".BMP", FILE_TYPE_BMP}};
  for (const auto& t : types)
    if (ext == t.ext) return t.type;
  return FILE_TYPE_OTHER;
}

std::string Path_Directory(std::string_view path) { return std::string(path.substr(0, name_start(path))); }

std::string Path_File_Name(std::string_view path) { return std::string(path.substr(name_start(path))); }

std::string Make_Absolute_Path(std::string_view name, std::string_view current_folder) {
  const bool from_drive = name.size() >= 2 && name[1] == ':';
  if (name.empty() || from_drive || is_separator(name[0]) || current_folder.empty()) return std::string(name);
  std::string path(current_folder);
  if (!is_separator(path.back())) path += '\\';
  return path.append(name);
}

FileNameParts Split_File_Name(std::string_view path) {
  const size_t start = name_start(path);
  const std::string_view name = path.substr(start);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(path.substr(0, start)), std::string(name), ""};
  return {std::string(path.substr(0, start)), std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}
