#pragma once
// The body of the interior statement: what fills a solid object.
struct Interior;

// Reads "{ ... }" into the interior in the slot (made when empty; an interior identifier
// first replaces it by a copy).
void Parse_Interior_Body(Interior** interior);
