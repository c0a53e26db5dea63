#include "core/paths.h"

#include <cstring>

size_t File_Name_Start(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0'; i++)
    if (Is_Path_Separator(path[i])) start = i + 1;
  return start;
}

bool Has_Extension(const char* path) {
  const char* name = path + File_Name_Start(path);
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && std::strlen(dot + 1) <= 3;
}

bool Copy_Text(char* out, size_t capacity, const char* text) {
  const size_t n = std::strlen(text);
  const size_t kept = n < capacity ? n : capacity - 1;
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return kept == n;
}

void Make_Directory_Prefix(char* out, size_t capacity, const char* dir) {
  Copy_Text(out, capacity, dir);
  const size_t n = std::strlen(out);
  #ifdef _WIN32
  if (n > 0 && out[n - 1] == ':') return;  // a drive name: "C:" names its current directory
#endif
  if (n > 0 && !Is_Path_Separator(out[n - 1]) && n + 1 < capacity) {
    out[n] = PATH_SEPARATOR;
    out[n + 1] = '\0';
  }
}
