#pragma once
// The TrueType font reader: the tables a text object needs, read big-endian from the font
// file once per frame, and the glyph outlines, loaded as characters need them.  A font
// file is outside input: every read is bounded by the file, and a file that does not hold
// what its tables promise stops with the reader's message.
#include <cstdint>
#include <cstdio>

struct KernPair {
  uint16_t left, right;
  int16_t value;
};

struct KernSubtable {
  uint16_t Coverage;
  uint16_t Pair_Count;
  KernPair* Pairs;
};

struct HorizontalMetric {
  uint16_t advance;
  int16_t lsb;
};

struct GlyphContour {
  uint16_t Count;  // points; entry Count repeats point 0
  uint8_t* Flags;  // bit 0x1: on the curve
  double* X;       // em units
  double* Y;
};

struct GlyphOutline {
  int16_t Contour_Count;
  int16_t XMin, YMin, XMax, YMax;  // font units
  uint16_t Glyph_Index;
  GlyphContour* Contours;
  uint16_t Units_Per_Em;
  GlyphOutline* Next;
  uint16_t Char_Code;
  uint16_t Metrics_Index;
};

struct FontFileInfo {
  char* Filename;
  FILE* File;
  long File_Size;  // bounds every read
  uint16_t Platform;
  uint16_t Platform_Encoding;
  uint32_t Cmap_Offset;
  uint32_t Glyf_Offset;
  uint16_t Num_Glyphs;
  uint16_t Units_Per_Em;
  int16_t Index_To_Loc_Format;
  uint32_t* Loca;
  GlyphOutline* Glyphs;
  uint16_t Kern_Count;
  KernSubtable* Kern_Tables;
  uint16_t Num_HMetrics;
  HorizontalMetric* HMetrics;
  uint32_t Range_Offset_Position;
  uint16_t Seg_Count;
  uint16_t Search_Range, Entry_Selector, Range_Shift;
  uint16_t* Start_Count;
  uint16_t* End_Count;
  uint16_t* Id_Delta;
  uint16_t* Id_Range_Offset;
  FontFileInfo* Next;
};

extern FontFileInfo* FontCache;

// Finds or opens the font (along the library path, with ".ttf" or ".TTF") and reads its
// tables once per frame.
FontFileInfo* load_font(const char* name);
// The outline drawn for code (glyph 0, with a warning, when the font has none); index
// receives the character map's glyph index.
GlyphOutline* find_glyph(FontFileInfo* font, uint16_t code, uint16_t* index);
uint16_t char_to_glyph_index(FontFileInfo* font, uint16_t code);
// Closes the font's file; its tables and outlines stay until Free_Font_Cache.
void Close_Font_File(FontFileInfo* font);

void Free_Font_Cache();
