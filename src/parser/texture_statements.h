#pragma once
// Bodies of the finish statement, the interior-keyword warning of finishes, and the
// filter-to-transmit conversion that older scenes apply when they layer textures.
struct Finish;
struct Pigment;

// Reads "{ ... }" into the finish in the slot (made when empty; a finish identifier first
// replaces it by a copy).
void Parse_Finish_Body(Finish** finish);
// Warns that an interior keyword stands in a finish.
void Interior_Keyword_Warning(const char* text);
// Moves the filter of every colour of the pigment into its transmit.
void Filter_To_Transmit(Pigment* pigment);
