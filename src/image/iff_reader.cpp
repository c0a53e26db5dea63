// IFF ILBM image reader: interleaved bit planes, optional ByteRun1 compression, a colour
// map, HAM6 and 24-plane deep pictures.
#include <cstdint>

#include "core/memory.h"
#include "core/messages.h"
#include "core/paths.h"
#include "image/image_reader.h"

namespace {

// Packs four characters with the first in the top byte, the order in which IFF_Read_Long builds a
// value from the file, so the two compare directly: "FORM" becomes 0x464F524D. The array size of 5
// counts the terminating zero, so a literal of another length does not compile.
constexpr uint32_t chunk_id(const char (&id)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(id[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(id[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(id[2])) << 8) | static_cast<unsigned char>(id[3]);
}
constexpr uint32_t FORM = chunk_id("FORM");
constexpr uint32_t ILBM = chunk_id("ILBM");
constexpr uint32_t BMHD = chunk_id("BMHD");
constexpr uint32_t CMAP = chunk_id("CMAP");
constexpr uint32_t CAMG = chunk_id("CAMG");
constexpr uint32_t BODY = chunk_id("BODY");
constexpr uint32_t HAM_MODE = 0x800;
constexpr int DEEP_PLANES = 24;
// Index rows hold bytes: a colour map past 256 entries could never be used.
constexpr int MAX_COLOURS = 256;

[[noreturn]] void IFF_Read_Error() { Fatal_Error("Error reading IFF image.\n"); }

// End of file ends the run here, so callers use the result unchecked and a truncated file cannot
// keep a loop going.
int IFF_Read_Byte(FILE* f) {
  const int c = std::fgetc(f);
  if (c == EOF) IFF_Read_Error();
  return c;
}
// The high byte is read in its own statement because C++ does not fix the order in which the
// operands of | are evaluated.
unsigned IFF_Read_Word(FILE* f) {
  const unsigned hi = static_cast<unsigned>(IFF_Read_Byte(f));
  return (hi << 8) | static_cast<unsigned>(IFF_Read_Byte(f));
}
uint32_t IFF_Read_Long(FILE* f) {
  const uint32_t hi = IFF_Read_Word(f);
  return (hi << 16) | IFF_Read_Word(f);
}
void IFF_Read_Chunk_Header(FILE* f, uint32_t* id, uint32_t* length) {
  *id = IFF_Read_Long(f);
  *length = IFF_Read_Long(f);
}
// Reads instead of seeking, so a chunk length that runs past the end of the file stops with an
// error.
void skip_bytes(FILE* f, uint64_t count) {
  for (uint64_t i = 0; i < count; i++) IFF_Read_Byte(f);
}

// What the chunks before BODY have supplied so far; read_body decodes from it.
struct Reader_State {
  int planes = 0;
  int colours = 0;
  int compression = 0;
  uint32_t viewport = 0;
  ImageColour* colour_map = nullptr;  // owned until the image takes it
  int map_entries = 0;
  ImageColour previous{0, 0, 0, 0, 0};  // HAM
};

// One plane row of rowbytes bytes; a ByteRun1 packet that runs past the row is consumed
// without writing past it.
void read_plane_row(FILE* f, unsigned char* row, long rowbytes, bool compressed) {
  if (!compressed) {
    for (long i = 0; i < rowbytes; i++) row[i] = static_cast<unsigned char>(IFF_Read_Byte(f));
    return;
  }
  // A count byte n below 128 is followed by n + 1 literal bytes; above 128, the next byte is
  // repeated 257 - n times, so 254 gives three copies. 128 itself does nothing.
  long filled = 0;
  while (filled < rowbytes) {
    const int n = IFF_Read_Byte(f);
    if (n < 128) {
      for (int i = 0; i <= n; i++) {
        const int c = IFF_Read_Byte(f);
        if (filled < rowbytes) row[filled] = static_cast<unsigned char>(c);
        // Counts dropped bytes too, so the whole packet is consumed and the outer loop still ends.
        filled++;
      }
    } else if (n > 128) {
      const int c = IFF_Read_Byte(f);
      for (int i = 0; i < 257 - n; i++) {
        if (filled < rowbytes) row[filled] = static_cast<unsigned char>(c);
        filled++;
      }
    }
  }
}

// An index outside the map, or a missing map, gives black, so HAM pixels need no range check of
// their own.
ImageColour map_entry(const Reader_State& s, unsigned index) {
  if (s.colour_map == nullptr || index >= static_cast<unsigned>(s.map_entries)) return ImageColour{0, 0, 0, 0, 0};
  return s.colour_map[index];
}

// Decodes the picture in one of three ways: indices into the colour map, HAM, or direct 24-bit
// colour. HAM wins over a colour map, which then only supplies base colours.
void read_body(FILE* f, Image* image, Reader_State& s, const Reader_File& in) {
  const bool ham = (s.viewport & HAM_MODE) != 0;
  const bool palette = s.colour_map != nullptr && !ham;
  // Without a colour map only HAM and deep pictures say what their pixel values mean.
  if (!palette && !ham && s.planes != DEEP_PLANES) IFF_Read_Error();

  // Plane rows are padded to whole 16-bit words: a width of 17 takes 4 bytes.
  const long rowbytes = (static_cast<long>(image->iwidth) + 15) / 16 * 2;
  // Uncompressed data has a known size, so a header claiming more than the file holds is refused
  // before any rows are allocated. Compressed data has no such fixed size and relies on the
  // end-of-file check.
  if (s.compression == 0 && static_cast<long long>(rowbytes) * s.planes * image->iheight > in.Remaining())
    IFF_Read_Error();

  if (palette) {
    image->colours = s.map_entries;
    image->palette = s.colour_map;
    // The image owns the map from here on; clearing the pointer keeps Read_IFF_Image from freeing
    // it after the body.
    s.colour_map = nullptr;
    Image_Alloc_Index_Rows(image, "IFF image line");
  } else {
    image->colours = 0;
    image->palette = nullptr;
    Image_Alloc_Colour_Rows(image, false, "IFF image line");
  }
  // A colour count from the header above the entries of the map (a BMHD after the CMAP)
  // must not let a pixel reach past the map.
  const int limit = palette ? (s.colours < s.map_entries ? s.colours : s.map_entries) : 0;

  // The extra byte keeps the request above zero when the header gives no planes.
  unsigned char* plane_rows = MEM_NEW_ARRAY(unsigned char, static_cast<size_t>(rowbytes) * s.planes + 1,
                                            "IFF decoder line");
  for (int y = 0; y < image->iheight; y++) {
    for (int p = 0; p < s.planes; p++) read_plane_row(f, plane_rows + rowbytes * p, rowbytes, s.compression != 0);
    for (int x = 0; x < image->iwidth; x++) {
      // The leftmost pixel sits in the highest bit: x = 10 is found in byte 1 under mask 0x20.
      const unsigned mask = 0x80u >> (x & 7);
      uint32_t c = 0;
      // Going from the last plane down leaves plane 0 in the lowest bit of c.
      for (int p = s.planes - 1; p >= 0; p--) {
        c <<= 1;
        if (plane_rows[rowbytes * p + (x >> 3)] & mask) c |= 1;
      }
      if (palette) {
        if (c >= static_cast<uint32_t>(limit)) Fatal_Error("Error - IFF color out of range in image.\n");
        image->rows[y][x] = static_cast<unsigned char>(c);
        continue;
      }
      // Colour rows come in groups of four per image line; the fourth is not touched here.
      unsigned char* red = image->rows[4 * y];
      unsigned char* green = image->rows[4 * y + 1];
      unsigned char* blue = image->rows[4 * y + 2];
      if (ham) {
        if (c >= 64) continue;
        ImageColour colour = s.previous;
        // Multiplying by 17 spreads four bits over the full byte range, 15 becoming 255. For c =
        // 0x2A the upper bits select red and the level is 170, while green and blue stay as in the
        // previous pixel.
        const uint16_t level = static_cast<uint16_t>((c & 15) * 17);
        switch (c >> 4) {
          case 0: colour = map_entry(s, c); break;
          case 1: colour.Blue = level; break;
          case 2: colour.Red = level; break;
          default: colour.Green = level; break;
        }
        // Kept for the next pixel, which may change just one channel of it.
        s.previous = colour;
        red[x] = static_cast<unsigned char>(colour.Red);
        green[x] = static_cast<unsigned char>(colour.Green);
        blue[x] = static_cast<unsigned char>(colour.Blue);
      } else {
        red[x] = static_cast<unsigned char>((c >> 16) & 0xFF);
        green[x] = static_cast<unsigned char>((c >> 8) & 0xFF);
        blue[x] = static_cast<unsigned char>(c & 0xFF);
      }
    }
  }
  MEM_FREE(plane_rows);
}

}  // namespace

// Walks the chunks in file order and returns only from BODY, so the size, map and mode must come
// before it. A file without a BODY ends in the read error at its end.
void Read_IFF_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".iff", ".IFF", nullptr, 1));
  if (in.file == nullptr) Fatal_Error("Error opening IFF image.\n");
  FILE* f = in.file;
  Reader_State s;

  for (;;) {
    uint32_t id, length;
    IFF_Read_Chunk_Header(f, &id, &length);
    if (id == FORM) {
      // Only the form type is consumed, so the loop goes on with the chunks nested inside the
      // FORM.
      if (IFF_Read_Long(f) != ILBM) IFF_Read_Error();
    } else if (id == BMHD) {
      const unsigned width = IFF_Read_Word(f);
      const unsigned height = IFF_Read_Word(f);
      if (!Image_Set_Size(image, width, height)) IFF_Read_Error();
      IFF_Read_Word(f);  // x and y position
      IFF_Read_Word(f);
      s.planes = IFF_Read_Byte(f);
      // Pixel values are gathered in 32 bits; no ILBM has more planes than a deep picture.
      if (s.planes > DEEP_PLANES) IFF_Read_Error();
      s.colours = 1 << s.planes;
      IFF_Read_Byte(f);  // masking
      s.compression = IFF_Read_Byte(f);
      skip_bytes(f, 9);  // pad, transparent colour, aspect, page size
      // The fields read above add up to 20 bytes; a longer header is skipped to reach the next
      // chunk.
      if (length > 20) skip_bytes(f, length - 20);
    } else if (id == CMAP) {
      const uint32_t entries = length / 3;
      // A later CMAP replaces an earlier one.
      if (s.colour_map != nullptr) MEM_FREE(s.colour_map);
      s.colour_map = nullptr;
      const uint32_t kept = entries < MAX_COLOURS ? entries : MAX_COLOURS;
      // An empty map still gets an allocation, so the pointer stays non-null and the picture
      // counts as a palette one; its limit is then 0 and the first pixel is refused.
      s.colour_map = MEM_NEW_ARRAY(ImageColour, kept > 0 ? kept : 1, "IFF color map");
      s.map_entries = static_cast<int>(kept);
      s.colours = static_cast<int>(kept);
      // Entries past the kept ones are still read, to stay in step with the file.
      for (uint32_t i = 0; i < entries; i++) {
        const int r = IFF_Read_Byte(f);
        const int g = IFF_Read_Byte(f);
        const int b = IFF_Read_Byte(f);
        if (i < kept)
          s.colour_map[i] = ImageColour{static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b), 0, 0};
      }
      // Bytes that do not fill an entry: a length of 8 holds two entries and leaves 2.
      skip_bytes(f, length - entries * 3);
      // HAM starts from entry 0, so a first pixel that modifies one channel has a defined base.
      s.previous = map_entry(s, 0);
    } else if (id == CAMG) {
      s.viewport = IFF_Read_Long(f);
      if (s.viewport & HAM_MODE) s.colours = 16;
      if (length > 4) skip_bytes(f, length - 4);
    } else if (id == BODY) {
      read_body(f, image, s, in);
      // Still set after a HAM or deep picture, which copies colours out and leaves the map here.
      if (s.colour_map != nullptr) MEM_FREE(s.colour_map);
      return;
    } else {
      skip_bytes(f, length);
    }
  }
}
