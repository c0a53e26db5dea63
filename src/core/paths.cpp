/*
 * Handles path text in fixed buffers owned by the caller and finds files to open. The search
 * builds on the small helpers: the extension test picks the suffixes, each library directory
 * becomes a prefix, and the first regular file that opens wins. Library paths come from the global
 * Options, so they must be set before a search that relies on them. The caller closes the returned
 * FILE.
 */
#include "core/paths.h"

#include <cstring>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/messages.h"
#include "core/options.h"

size_t File_Name_Start(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0'; i++)
    if (Is_Path_Separator(path[i])) start = i + 1;
  return start;
}

// Looks only at the last component, so the dot in "v1.2/scene" does not count. "scene." passes
// with zero characters after the dot, while "a.jpeg" has four and fails.
bool Has_Extension(const char* path) {
  const char* name = path + File_Name_Start(path);
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr && std::strlen(dot + 1) <= 3;
}

bool Copy_Text(char* out, size_t capacity, const char* text) {
  const size_t n = std::strlen(text);
  // Needs capacity of at least 1, since one byte is reserved for the terminator: with capacity 4,
  // "abcd" becomes "abc" and the result is false.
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

FILE* Locate_File(const char* name, const char* mode, const char* ext1, const char* ext2, char* found,
                  int report) {
  const bool try_extensions = !Has_Extension(name);
  // Tried in this order, the bare name last; null slots are skipped.
  const char* suffixes[3] = {try_extensions && ext1[0] ? ext1 : nullptr, try_extensions && ext2[0] ? ext2 : nullptr,
                             ""};

  auto try_open = [&](const char* prefix) -> FILE* {
    char path[FILE_NAME_LENGTH];
    for (const char* suffix : suffixes) {
      if (suffix == nullptr) continue;
      const int n = std::snprintf(path, sizeof path, "%s%s%s", prefix, name, suffix);
      // A truncated path could name a different file, so it is never opened.
      if (n < 0 || n >= static_cast<int>(sizeof path)) continue;
      std::error_code ec;
      // Only regular files: a directory of the same name is not a scene.
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      if (FILE* f = std::fopen(path, mode)) {
        if (found != nullptr) Copy_Text(found, FILE_NAME_LENGTH, path);
        return f;
      }
    }
    return nullptr;
  };

  if (FILE* f = try_open("")) return f;
  for (int i = 0; i < Options.Library_Path_Count; i++) {
    char prefix[FILE_NAME_LENGTH];
    Make_Directory_Prefix(prefix, sizeof prefix, Options.Library_Paths[i]);
    if (FILE* f = try_open(prefix)) return f;
  }

  if (report) {
    char text[MESSAGE_BUFFER_SIZE];
    if (try_extensions && ext1[0]) std::snprintf(text, sizeof text, "Could not find file '%s%s'\n", name, ext1);
    else std::snprintf(text, sizeof text, "Could not find file '%s'\n", name);
    Error_Text(text);
  }
  return nullptr;
}

int Compare_No_Case(const char* a, const char* b) {
  for (;; a++, b++) {
    const int ca = std::toupper(static_cast<unsigned char>(*a));
    // toupper is undefined for negative char values, hence the casts.
    const int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void Refuse_Scene_Overwrite(const char* path) {
  if (path == nullptr || path[0] == '\0' || (Options.OptionFlags & OPT_FROM_STDIN)) return;
  std::error_code ec;
  // Compares file identity, not spelling, so links and relative forms match too. An error, such as
  // a missing file, lets the run go on.
  if (std::filesystem::equivalent(path, Options.Input_File_Name, ec) && !ec)
    Fatal_Error("Output file '%s' is the scene file itself; refusing to overwrite it.\n", path);
}
