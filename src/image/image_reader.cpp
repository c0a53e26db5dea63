/*
 * Makes, shares and frees decoded pictures, and gives the format readers their size check, palette
 * and row storage. The size must be stored with Image_Set_Size before rows are allocated, because
 * the row allocators take their dimensions from the image. An image made by Image_Of_Same_Picture
 * borrows its source's rows and holds one user of that source, so the pixels last until the final
 * borrower is destroyed. Destroy_Image tells from pixel_source, pixels and rows which kind of
 * storage it has to release.
 */
#include "image/image_reader.h"

#include <cstring>

#include "core/memory.h"
#include "image/image_file.h"

Image* Create_Image() {
  Image* image = MEM_NEW(Image, "image file");
  image->users = 1;
  image->map_type = PLANAR_MAP;
  image->file_kind = 0;
  image->accepted = 0;
  image->interpolate = 0;
  image->once = 0;
  image->use = USE_INDEX;
  Make_Vector(image->gradient, 1.0, -1.0, 0.0);
  image->width = image->height = 0.0f;
  image->iwidth = image->iheight = 0;
  image->colours = 0;
  image->filter_all = image->transmit_all = 0.0;
  image->palette = nullptr;
  image->rows = nullptr;
  image->pixels = nullptr;
  image->pixel_source = nullptr;
  return image;
}

Image* Share_Image(Image* image) {
  if (image != nullptr) image->users++;
  return image;
}

// A source that itself borrows its rows is fine: the links form a chain, which Destroy_Image
// follows one user at a time.
Image* Image_Of_Same_Picture(Image* source) {
  Image* image = Create_Image();
  image->file_kind = source->file_kind;
  image->width = source->width;
  image->height = source->height;
  image->iwidth = source->iwidth;
  image->iheight = source->iheight;
  if (source->palette != nullptr) {
    Image_Alloc_Palette(image, source->colours, "image palette");
    // The copy covers at least one entry, matching the minimum that Image_Alloc_Palette allocates
    // for a count of 0.
    std::memcpy(image->palette, source->palette, sizeof(ImageColour) * static_cast<size_t>(source->colours > 0 ? source->colours : 1));
  }
  // Needed for a source without a palette, where Image_Alloc_Palette has not set the count.
  image->colours = source->colours;
  image->rows = source->rows;
  image->pixels = source->pixels;
  image->pixel_source = Share_Image(source);
  return image;
}

// With two users the first call only lowers the count to 1; the second frees the image.
void Destroy_Image(Image* image) {
  if (image == nullptr || --image->users > 0) return;
  // Tested first because a borrowing image also has rows and pixels set, and freeing those would
  // pull them from under the source.
  if (image->pixel_source != nullptr) {
    Destroy_Image(image->pixel_source);
  } else if (image->pixels != nullptr) {
    MEM_FREE(image->pixels);
    if (image->rows != nullptr) MEM_FREE(image->rows);
  } else if (image->rows != nullptr) {
    // A palette image has one row per line, a true-colour image four slots per line.
    const long long slots = image->palette != nullptr ? image->iheight : 4LL * image->iheight;
    for (long long i = 0; i < slots; i++)
      if (image->rows[i] != nullptr) MEM_FREE(image->rows[i]);
    MEM_FREE(image->rows);
  }
  if (image->palette != nullptr) MEM_FREE(image->palette);
  MEM_FREE(image);
}

long long Reader_File::Remaining() const {
  if (file == nullptr) return 0;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  // The end is found by seeking, so the old position is restored before returning and a reader can
  // ask in mid-file.
  const long end = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return end > here ? end - here : 0;
}

bool Image_Set_Size(Image* image, long long width, long long height) {
  if (width < 0 || height < 0 || width > IMAGE_MAX_DIMENSION || height > IMAGE_MAX_DIMENSION) return false;
  // Dividing avoids forming the product; for width 8192 this test allows heights up to 8192. A
  // width of 0 must skip it.
  if (width > 0 && height > IMAGE_MAX_PIXELS / width) return false;
  if (width > IMAGE_MAX_PIXELS || height > IMAGE_MAX_PIXELS) return false;
  image->iwidth = static_cast<int>(width);
  image->iheight = static_cast<int>(height);
  image->width = static_cast<float>(width);
  image->height = static_cast<float>(height);
  return true;
}

void Image_Alloc_Palette(Image* image, int colours, const char* description) {
  image->colours = colours;
  image->palette = MEM_NEW_ARRAY(ImageColour, static_cast<size_t>(colours > 0 ? colours : 1), description);
}

namespace {

// rows_per_line pointers per image row, the first filled_per_line of them pointing into one
// zeroed block of width bytes each.  Nothing is made for an empty picture.
void alloc_rows(Image* image, int rows_per_line, int filled_per_line, const char* description) {
  const size_t height = static_cast<size_t>(image->iheight);
  const size_t width = static_cast<size_t>(image->iwidth);
  if (height == 0 || width == 0) return;
  image->rows = MEM_NEW_ARRAY(unsigned char*, rows_per_line * height, description);
  image->pixels = MEM_NEW_ARRAY(unsigned char, filled_per_line * height * width, description);
  unsigned char* next = image->pixels;
  // For 4 pointers per line with 3 filled, row 2 sets slots 8, 9 and 10; slot 11, the transmit
  // row, stays null.
  for (size_t y = 0; y < height; y++)
    for (int k = 0; k < filled_per_line; k++, next += width) image->rows[rows_per_line * y + k] = next;
}

}  // namespace

void Image_Alloc_Index_Rows(Image* image, const char* description) { alloc_rows(image, 1, 1, description); }

void Image_Alloc_Colour_Rows(Image* image, bool transmit, const char* description) {
  alloc_rows(image, 4, transmit ? 4 : 3, description);
}
