#pragma once
// Light groups: named sets of lights.  An object names the group of lights that light it
// and the group of lights it casts no shadow for; lights list the groups they belong to.
// Names live in one table of 32 entries, rebuilt for every frame; entry 0 is "none" and
// entry 1 "all", which holds every light.
#include <cstdint>

struct LightSource;

constexpr int LIGHT_GROUP_TABLE_SIZE = 32;
extern char** LightGroupTable;

void Init_Light_Groups();
void Free_Light_Groups();
// The index of a name (blanks at both ends trimmed in place, a leading "!" noted in
// *negated and dropped), added to the table when new.
uint8_t Light_Group_Index(char* name, int* negated);
// Makes the light a member of every group of a comma-separated list (edited in place).
void Assign_Light_Groups(LightSource* light, char* names);
