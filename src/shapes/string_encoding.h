#pragma once
// Scene strings are bytes; the text object needs 16-bit character codes to find glyphs.
// One encoding, chosen by global_settings, decodes every text of the scene.
#include <cstdint>

// The scene's encoding id: -1 (not chosen) at program start, kept across frames.
extern int StringEncoding;

int String_Encoding_Id(const char* name);
int Valid_String_Encoding(int id);
int default_encoding();
// Decodes bytes (ended by a zero byte) into at most capacity codes; returns the number of
// characters, or -1 for bad arguments or an unknown id.  Count with (nullptr, 0) first.
int Convert_String_Encoding(const char* bytes, uint16_t* codes, int capacity, int id);

int decode_utf8(const char* bytes, uint16_t* codes, int capacity);
int decode_latin1(const char* bytes, uint16_t* codes, int capacity);
int decode_cp1252(const char* bytes, uint16_t* codes, int capacity);
int decode_macroman(const char* bytes, uint16_t* codes, int capacity);
