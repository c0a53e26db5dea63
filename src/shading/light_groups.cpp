#include "shading/light_groups.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/paths.h"
#include "shading/light_source.h"

char** LightGroupTable = nullptr;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

void Init_Light_Groups() {
  // Whatever table an earlier render left was freed with it (a stopped render's blocks are
  // all released at once), so a new one is made without looking at the old pointer.
  LightGroupTable = MEM_NEW_ARRAY(char*, LIGHT_GROUP_TABLE_SIZE, "Light Group Table");
  LightGroupTable[0] = Mem_Strdup("none");
  LightGroupTable[1] = Mem_Strdup("all");
}

void Free_Light_Groups() {
  if (LightGroupTable == nullptr) return;
  for (int i = 0; i < LIGHT_GROUP_TABLE_SIZE; i++)
    if (LightGroupTable[i] != nullptr) MEM_FREE(LightGroupTable[i]);
  MEM_FREE(LightGroupTable);
  LightGroupTable = nullptr;
}

uint8_t Light_Group_Index(char* name, int* negated) {
  char* start = name;
  while (is_blank(*start)) start++;
  size_t length = std::strlen(start);
  while (length > 0 && is_blank(start[length - 1])) start[--length] = '\0';
  if (start != name) std::memmove(name, start, length + 1);
  if (name[0] == '\0') Fatal_Error("Name expected after comma\n");
  if (std::strchr(name, ',') != nullptr) Fatal_Error("Light Group Names can not contain commas.");
  *negated = 0;
  if (name[0] == '!') {
    *negated = 1;
    name++;
  }
  // A group is used before the frame's table exists only by a statement read outside a
  // render; give it one then.
  if (LightGroupTable == nullptr) Init_Light_Groups();
  int i = 0;
  for (; i < LIGHT_GROUP_TABLE_SIZE && LightGroupTable[i] != nullptr; i++)
    if (Compare_No_Case(LightGroupTable[i], name) == 0) return static_cast<uint8_t>(i);
  if (i == LIGHT_GROUP_TABLE_SIZE) Fatal_Error("Too many Light Groups.");
  LightGroupTable[i] = Mem_Strdup(name);
  return static_cast<uint8_t>(i);
}

void Assign_Light_Groups(LightSource* light, char* names) {
  if (std::strchr(names, '!') != nullptr) Fatal_Error("Can not have ! in Group names when assigning lights.\n");
  int negated = 0;
  // From the last comma backwards: each part after a comma, then the first part.
  for (char* comma = std::strrchr(names, ','); comma != nullptr; comma = std::strrchr(names, ',')) {
    light->Light_Group_Membership[Light_Group_Index(comma + 1, &negated)] = 1;
    *comma = '\0';
  }
  light->Light_Group_Membership[Light_Group_Index(names, &negated)] = 1;
}
