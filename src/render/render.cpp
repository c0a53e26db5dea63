/*
 * Traces the frame's pixels line by line, either with one ray and extra samples where neighbours
 * differ, or by recursive subdivision of each pixel's square. Init_Render_Buffers must run first,
 * once the window, antialiasing and frame size are settled. Both loops fill Current_Line and hand
 * it to finish_line, which writes the line above and swaps the buffers. Output thus runs one line
 * behind tracing, because the antialiasing check may still replace pixels in the line above, and
 * write_last_line sends the final one. Options, Frame and the buffers below are shared by all
 * steps.
 */
#include "core/portable_math.h"
#include "render/render.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/camera.h"
#include "core/display.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/user_abort.h"
#include "image/image_file.h"
#include "image/post_process.h"
#include "render/camera_rays.h"
#include "render/render_main.h"
#include "render/trace.h"
#include "render/vista_buffer.h"
#include "shading/radiosity.h"
#include "shading/trace_services.h"

namespace {

// Line buffers of the frame: the last finished line and the line being traced.
Colour* Previous_Line = nullptr;
Colour* Current_Line = nullptr;
// Both stay null unless the frame has post-process effects; post_rows_on tests this pointer rather
// than the option.
PostProcessPixel* Previous_Post_Row = nullptr;
PostProcessPixel* Current_Post_Row = nullptr;
uint8_t* Previous_Line_Flags = nullptr;  // 1: that column has been supersampled
uint8_t* Current_Line_Flags = nullptr;

// Corner samples of method 2: two edge rows and the block of one pixel.
struct CornerSample {
  // Nonzero once colour holds a traced sample. Corners shared by quarters or neighbouring pixels
  // are traced once because of it.
  int done;
  Colour colour;
};
// Pixel x owns entries x * n to x * n + n, so its last entry is also the first of pixel x + 1.
CornerSample* Row_Buffers[2] = {nullptr, nullptr};
CornerSample* Block_Buffer = nullptr;

// Set by the trace loop before its first pixel. With Jitter_Amount 1 and Antialias_Depth 3,
// Trace_Lines sets 1/3, which keeps offsets within a sixth of a pixel.
double Jitter_Scale = 0.0;
// Advanced by every jitter request and kept for the whole render, so the jitter of a
// pixel depends on how many requests came before it.
uint32_t Jitter_Counter = 0;
int Line_Supersamples = 0;
// RadiosityGatherCount as it stood when the line began; finish_line reports the difference.
long Line_Radiosity_Start = 0;
double Frame_Trace_Start = 0.0;

// Half the extent of the supersampling grid, in grid steps, by Antialias_Depth.
constexpr int16_t Half_Extent[10] = {0, 0, 1, 1, 3, 2, 5, 3, 7, 4};

// Mirrors the low eight bits: 1 becomes 128 and 8 becomes 16.
constexpr int bit_reverse8(int i) {
  int r = 0;
  for (int b = 0; b < 8; b++)
    if (i & (1 << b)) r |= 1 << (7 - b);
  return r;
}

// 256 fixed offsets in [-0.5, 0.5): eight leading entries, then the cell centres of 256
// cells in bit-reversed order, which spreads consecutive entries over the interval.
struct JitterTable {
  float v[256];
};
// Entry 8 reverses to 16 and becomes 16.5 / 256 - 0.5, about -0.4355; entry 9 reverses to 144 and
// lands at about 0.0645, in the other half.
constexpr JitterTable make_jitter_table() {
  JitterTable t{};
  constexpr float head[8] = {-0.5f, 0.00589f, 0.011749f, -0.490234f, 0.023468f, -0.470703f, -0.480469f, 0.017609f};
  for (int i = 0; i < 256; i++)
    t.v[i] = i < 8 ? head[i] : static_cast<float>((bit_reverse8(i) + 0.5) / 256.0 - 0.5);
  return t;
}
constexpr JitterTable Jitter_Table = make_jitter_table();

bool antialias_on() { return (Options.OptionFlags & OPT_ANTIALIAS) != 0; }
bool output_on() { return (Options.OptionFlags & OPT_OUTPUT_TO_FILE) != 0 && Options.OutputFileHandle != nullptr; }
bool vista_on() { return (Options.OptionFlags & OPT_VISTA_BUFFER) != 0; }
bool post_rows_on() { return Previous_Post_Row != nullptr; }
bool radiosity_in_use() { return (Options.OptionFlags & OPT_RADIOSITY) && Options.Radiosity.Radiosity_Block_Given; }

void set_colour(Colour& c, float r, float g, float b, float f, float t) { Make_ColourA(c, r, g, b, f, t); }

// Takes the pointer by reference and clears it, so a repeated release does nothing and null tests
// elsewhere stay valid.
template <class T>
void free_block(T*& p) {
  if (p != nullptr) MEM_FREE(p);
  p = nullptr;
}

void init_post_row(PostProcessPixel* row, int width) {
  for (int i = 0; i < width; i++) {
    row[i] = PostProcessPixel{};
    row[i].Depth = -1.0;
    row[i].Extra = -1;
  }
}

void write_line(Colour* line, PostProcessPixel* post_row, int y) {
  ImageFileHandle* handle = Options.OutputFileHandle;
  handle->Write_Line(handle, line, y);
  if (post_row != nullptr) Write_Post_Process_Row(post_row, Frame.screen_width);
}

// The field not traced this frame: 1 for the even rows when Frame_Number mod 2 equals
// Odd_Field, 0 otherwise.
int skipped_field() { return (Options.Frame_Number % 2 == Options.Odd_Field) ? 1 : 0; }

// Hashes column, row and the running counter into two table entries, one for each axis. Without
// OPT_JITTER the counter does not move.
void jitter_offsets(int x, int y, double& dx, double& dy) {
  if (!(Options.OptionFlags & OPT_JITTER)) {
    dx = dy = 0.0;
    return;
  }
  // Unsigned and masked: the seed row above row 0 has y = -1.
  const int16_t* H = NoiseHashTable;
  const uint32_t J = Jitter_Counter, ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  // The column is hashed with the counter first, then mixed with the row and hashed again. The
  // second axis starts one step further on, so the two offsets come from different entries.
  const uint32_t hx = static_cast<uint16_t>(H[(static_cast<uint16_t>(H[(J + ux) & 4095]) ^ uy) & 4095]);
  const uint32_t hy = static_cast<uint16_t>(H[(uy ^ static_cast<uint16_t>(H[(ux + J + 1) & 4095])) & 4095]);
  dx = Jitter_Table.v[hx & 0xFF] * Jitter_Scale;
  dy = Jitter_Table.v[hy & 0xFF] * Jitter_Scale;
  // Two steps, because this call used both J and J + 1.
  Jitter_Counter += 2;
}

// One extra sample at a fractional image position, clipped and gamma-corrected; false
// when the camera makes no ray there.
bool trace_sample(double x, double y, int column, Colour& colour, Intersection* hit, double* depth) {
  Ray ray;
  // On failure colour and depth keep their old values, so the caller has to supply a fallback or
  // leave the sample out.
  if (!create_ray(&ray, x, y, 0)) return false;
  Reset_Primary_Ray_State(true);
  Stats[Number_Of_Samples]++;
  const double d = Trace_Camera_Ray(&ray, colour, column, hit);
  if (depth != nullptr) *depth = d;
  return true;
}

// Averages the first sample with a grid of R by R positions. R = 3 gives d = 1, s = 1 and offsets
// -1/3, 0, 1/3: eight new samples and nine in total. R = 4 gives d = 3, s = 2, scale 1/8 and
// offsets -3/8, -1/8, 1/8, 3/8: sixteen new samples and seventeen in total. Half_Extent has ten
// entries, so the depth must not pass 9.
void supersample_pixel(Colour& colour, int x, int y) {
  const int R = Options.Antialias_Depth;
  if (R < 2) return;
  Stats[Number_Of_Pixels_Supersampled]++;
  const int d = Half_Extent[R];
  const int s = (R % 2 == 0) ? 2 : 1;
  const double scale = 1.0 / (R * s);
  Colour sum = colour;
  int samples = 1;
  for (int i = -d; i <= d; i += s) {
    for (int j = -d; j <= d; j += s) {
      // The centre is the colour passed in. An even R steps over zero and never reaches this case.
      if (i == 0 && j == 0) continue;
      samples++;
      double jx, jy;
      jitter_offsets(x, y, jx, jy);
      Colour c;
      if (trace_sample(x + i * scale + jx, y + j * scale + jy, x, c, nullptr, nullptr)) {
        // Clipping comes before the sum, so a single very bright sample cannot outweigh the others
        // in the average.
        Clip_Colour(c, c);
        gamma_correct(c);
        for (int k = 0; k < 5; k++) sum[k] += c[k];
      }
    }
  }
  for (int k = 0; k < 5; k++) colour[k] = sum[k] / static_cast<float>(samples);
}

// Replaces a neighbour that was already displayed with its single sample, and sets its flag so
// that a later comparison does not sample it again.
void supersample_and_show(Colour& colour, uint8_t& flag, int x, int y) {
  supersample_pixel(colour, x, y);
  flag = 1;
  Line_Supersamples++;
  Display_Pixel(x, y, colour);
  Win_Test_Abort(1);
}

void antialias_check(int x, int y, Colour& pixel) {
  const double t = Frame.antialias_threshold;
  // The flag rows are swapped from line to line, so this entry still holds the value of an older
  // line.
  Current_Line_Flags[x] = 0;
  bool supersample = false;
  // Compared only within the window: the column left of it was never traced.
  if (x > Options.First_Column && Colour_Distance(Current_Line[x - 1], pixel) >= t) {
    if (!Current_Line_Flags[x - 1]) supersample_and_show(Current_Line[x - 1], Current_Line_Flags[x - 1], x - 1, y);
    supersample = true;
  }
  // The seed row has nothing above it, and with Field_Render the row above belongs to the other
  // field.
  if (y != Options.First_Line - 1 && !Options.Field_Render && Colour_Distance(Previous_Line[x], pixel) >= t) {
    if (!Previous_Line_Flags[x]) supersample_and_show(Previous_Line[x], Previous_Line_Flags[x], x, y - 1);
    supersample = true;
  }
  if (!supersample) return;
  supersample_pixel(pixel, x, y);
  Current_Line_Flags[x] = 1;
  Win_Assign_Pixel(x, y, &pixel);
  Line_Supersamples++;
  Win_Test_Abort(1);
}

// Sends out the line above y, which no later pixel can change, then makes y the previous line.
// With First_Line 0, finishing row 0 writes nothing and finishing row 1 writes row 0. The seed row
// of antialiasing is dropped by the same test.
void finish_line(int y) {
  const OptionsRecord& o = Options;
  if (y > o.First_Line && output_on())
    write_line(Previous_Line, post_rows_on() ? Previous_Post_Row : nullptr, y - 1);
  if (o.OptionFlags & OPT_VERBOSE) {
    const long radiosity = RadiosityGatherCount - Line_Radiosity_Start;
    if (antialias_on()) {
      if (radiosity_in_use()) Status_Info(" supersampled %d, %ld radiosity.", Line_Supersamples, radiosity);
      else Status_Info(" supersampled %d times.", Line_Supersamples);
    } else if (radiosity_in_use()) {
      Status_Info("  %ld radiosity samples.", radiosity);
    }
    Status_Info("       \r");
  }
  // The three pairs must change places together, or flags and post-process data would describe
  // another line's colours.
  std::swap(Previous_Line, Current_Line);
  std::swap(Previous_Post_Row, Current_Post_Row);
  std::swap(Previous_Line_Flags, Current_Line_Flags);
}

// The last line leaves after the loop; an empty or inverted window writes nothing.
void write_last_line() {
  // For a window of one line, First_Line 4 and Last_Line 5, finish_line writes nothing and row 4
  // leaves here.
  if (Options.Last_Line > Options.First_Line && output_on())
    write_line(Previous_Line, post_rows_on() ? Previous_Post_Row : nullptr, Options.Last_Line - 1);
}

// Traces one corner of the adaptive grid, dx and dy being its distance from the pixel's position.
// The focal blur branch handles the pixel as a whole and ignores them.
void trace_subsample(int x, int y, double dx, double dy, Colour& out, PostProcessPixel* entry) {
  if (Focal_Blur) {
    focal_blur_pixel(x, y, out, entry);
    return;
  }
  double jx = 0.0, jy = 0.0;
  if (antialias_on()) jitter_offsets(x, y, jx, jy);
  Intersection hit;
  double depth = 0.0;
  if (!trace_sample(x + jx + dx, y + jy + dy, x, out, entry != nullptr ? &hit : nullptr, &depth)) {
    // The corner is averaged with its neighbours whatever happens, so it needs a defined colour
    // even where the camera makes no ray.
    set_colour(out, 0, 0, 0, 0, 1);
    return;
  }
  // Post-processing gets the colour before clipping and gamma correction, so this must come first.
  if (entry != nullptr) Fill_Post_Process_Pixel(entry, &hit, out, depth);
  Clip_Colour(out, out);
  gamma_correct(out);
}

// Colours the square i0..i1 by j0..j1 of a block with n + 1 corners a side. If two corners differ
// by the threshold, it splits into quarters and averages their results. With Antialias_Depth 2, n
// is 4: the first level uses corners 0 and 4, the second adds 2, the third adds 1 and 3 and stops
// because its depth 3 exceeds 2. The midpoints are therefore whole numbers.
void adaptive_subdivide(int depth, CornerSample* block, int x, int y, int i0, int j0, int i1, int j1, int n,
                        Colour& out, bool test, PostProcessPixel* entry) {
  const int m = n + 1;
  CornerSample* k[4] = {&block[j0 * m + i0], &block[j1 * m + i0], &block[j0 * m + i1], &block[j1 * m + i1]};
  const int ci[4] = {i0, i0, i1, i1};
  const int cj[4] = {j0, j1, j0, j1};
  for (int c = 0; c < 4; c++) {
    if (k[c]->done) continue;
    // With n = 4, index 1 gives (1 - 2) / 4 = -0.25 and the outer indices give -0.5 and 0.5, the
    // pixel's edges.
    trace_subsample(x, y, static_cast<double>(ci[c] - n / 2) / n, static_cast<double>(cj[c] - n / 2) / n,
                    k[c]->colour, entry);
    k[c]->done = 1;
    // One sample is enough for the post-process entry, so the first corner traced here takes it.
    entry = nullptr;
  }
  const double t = Frame.antialias_threshold;
  const Colour &c1 = k[0]->colour, &c2 = k[1]->colour, &c3 = k[2]->colour, &c4 = k[3]->colour;
  if (test && Options.Antialias_Depth >= depth &&
      (Colour_Distance(c1, c2) >= t || Colour_Distance(c2, c4) >= t || Colour_Distance(c3, c4) >= t ||
       Colour_Distance(c1, c3) >= t || Colour_Distance(c1, c4) >= t || Colour_Distance(c2, c3) >= t)) {
    const int mi = (i0 + i1) / 2, mj = (j0 + j1) / 2;
    Colour q[4];
    adaptive_subdivide(depth + 1, block, x, y, i0, j0, mi, mj, n, q[0], test, nullptr);
    adaptive_subdivide(depth + 1, block, x, y, i0, mj, mi, j1, n, q[1], test, nullptr);
    adaptive_subdivide(depth + 1, block, x, y, mi, j0, i1, mj, n, q[2], test, nullptr);
    adaptive_subdivide(depth + 1, block, x, y, mi, mj, i1, j1, n, q[3], test, nullptr);
    // Counts the pixel once, however deep its quarters split.
    if (depth == 1) Line_Supersamples++;
    // The quarters weigh the same because they cover equal areas, even if one of them took many
    // more samples.
    for (int ch = 0; ch < 5; ch++) out[ch] = (q[0][ch] + q[1][ch] + q[2][ch] + q[3][ch]) / 4.0f;
    return;
  }
  for (int ch = 0; ch < 5; ch++) out[ch] = (c1[ch] + c2[ch] + c3[ch] + c4[ch]) / 4.0f;
}

void free_adaptive_buffers() {
  free_block(Row_Buffers[0]);
  free_block(Row_Buffers[1]);
  free_block(Block_Buffer);
}

}  // namespace

// Also starts the per-line counts that finish_line prints. An elapsed time of 3725 seconds shows
// as 1:02:05.
void line_status(int y, int mosaic, int size) {
  const OptionsRecord& o = Options;
  if (!(o.OptionFlags & OPT_VERBOSE)) return;
  const long elapsed = static_cast<long>(Current_Seconds() - Frame_Trace_Start);
  if (elapsed > 0) Status_Info("%3ld:%02ld:%02ld ", elapsed / 3600, (elapsed / 60) % 60, elapsed % 60);
  else Status_Info("  -:--:-- ");
  Status_Info("Rendering line %4d of %4d", y - o.First_Line + 1, o.Last_Line - o.First_Line);
  if (mosaic) Status_Info(" at %dx%d  \b\b", size, size);
  if (antialias_on()) Line_Supersamples = 0;
  else Status_Info(". ");
  Line_Radiosity_Start = RadiosityGatherCount;
}

Colour* Render_Previous_Line() { return Previous_Line; }

// Releases what an earlier frame left, then allocates by the current width and options.
// Antialiasing and post-processing must not be switched on after this, since their rows exist only
// if they were on here.
void Init_Render_Buffers() {
  Free_Render_Buffers();
  // A frame placed in memory without a camera gets the default one; the frame owns it.
  if (Frame.camera == nullptr) Frame.camera = Create_Camera();
  const size_t width = static_cast<size_t>(Frame.screen_width);
  Previous_Line = MEM_NEW_ARRAY(Colour, width + 1, "previous line buffer");
  Current_Line = MEM_NEW_ARRAY(Colour, width + 1, "current line buffer");
  if (Options.PostProcessEffects != nullptr) {
    Previous_Post_Row = MEM_NEW_ARRAY(PostProcessPixel, width, "previous line buffer");
    Current_Post_Row = MEM_NEW_ARRAY(PostProcessPixel, width, "current line buffer");
    init_post_row(Previous_Post_Row, Frame.screen_width);
    init_post_row(Current_Post_Row, Frame.screen_width);
  }
  if (antialias_on()) {
    Previous_Line_Flags = MEM_NEW_ARRAY(uint8_t, width + 1, "previous line flags");
    Current_Line_Flags = MEM_NEW_ARRAY(uint8_t, width + 1, "current line flags");
  }
  // Largest value of an output channel: 8 bits give 255.
  Display_Max = kmath::pow(2.0, Frame.display_bits) - 1.0;
  Init_Focal_Blur();
  RadiosityTraceLevel = 1;
  Start_Camera_Rays();
  Frame_Trace_Start = Current_Seconds();
}

// Runs at the start of Init_Render_Buffers, at the end of a frame and again from Terminate_Render,
// so it has to cope with buffers that are already gone.
void Free_Render_Buffers() {
  free_block(Previous_Line);
  free_block(Current_Line);
  free_block(Previous_Post_Row);
  free_block(Current_Post_Row);
  free_block(Previous_Line_Flags);
  free_block(Current_Line_Flags);
  free_adaptive_buffers();
  Free_Focal_Blur();
  Free_Pretrace_Buffers();
  // The terminate routine calls this at the end of every render: the next render in this
  // process starts its jitter afresh.
  if (Options.Terminated) Jitter_Counter = 0;
}

// With antialiasing the loop starts one row above the window, so that the first real row has
// something to compare with. That seed row is traced and displayed but not written.
void Trace_Lines() {
  const OptionsRecord& o = Options;
  const bool aa = antialias_on();
  Jitter_Scale = o.Jitter_Amount / o.Antialias_Depth;
  // Rows are left out only without antialiasing; with it, both fields are traced because the lines
  // are needed in sequence.
  const bool field_rendering = o.Field_Render && !aa;
  const int p = skipped_field();

  for (int y = aa ? o.First_Line - 1 : o.First_Line; y < o.Last_Line; y++) {
    if (field_rendering && y % 2 == p) {
      // This field is not traced: the row repeats the one above it, under its own number
      // so that writers that place lines by number put it right.
      if (y > o.First_Line && output_on()) write_line(Previous_Line, post_rows_on() ? Previous_Post_Row : nullptr, y - 1);
      // No swap happens, so Previous_Line stays the last traced row. With odd rows skipped from
      // row 0, row 1 writes row 0, and finishing row 2 writes the same colours as row 1.
      continue;
    }
    line_status(y, 0, 1);
    if (vista_on()) Prune_Vista_Tree(y);
    bool test = true;
    // Rows of the other field and the seed row are traced with one sample and not checked for
    // supersampling.
    if (o.Field_Render) test = y >= o.First_Line && (y % 2) != p;
    for (int x = o.First_Column; x < o.Last_Column; x++) {
      Check_User_Abort(0);
      trace_pixel(x, y, Current_Line[x], post_rows_on() ? &Current_Post_Row[x] : nullptr);
      // Comes before the display calls so that they get the final colour.
      if (aa && test) antialias_check(x, y, Current_Line[x]);
      Display_Pixel(x, y, Current_Line[x]);
      Win_Assign_Pixel(x, y, &Current_Line[x]);
    }
    finish_line(y);
  }
  write_last_line();
}

// Samples pixel corners instead of centres and shares them between neighbours through two edge
// rows and one block. Depth 3 gives n = 8, nine corners a side and 81 block entries; a width of
// 640 needs 5121 entries in each edge row.
void Trace_Lines_Adaptive() {
  const OptionsRecord& o = Options;
  if (!antialias_on()) {
    Trace_Lines();
    return;
  }
  const int n = 1 << o.Antialias_Depth;
  const int m = n + 1;
  Jitter_Scale = o.Jitter_Amount / m;
  const size_t row_entries = static_cast<size_t>(Frame.screen_width) * n + 1;
  free_adaptive_buffers();
  Row_Buffers[0] = MEM_NEW_ARRAY(CornerSample, row_entries, "row buffer");
  Row_Buffers[1] = MEM_NEW_ARRAY(CornerSample, row_entries, "row buffer");
  Block_Buffer = MEM_NEW_ARRAY(CornerSample, static_cast<size_t>(m) * m, "block buffer");
  CornerSample* top = Row_Buffers[0];
  CornerSample* bottom = Row_Buffers[1];
  CornerSample* block = Block_Buffer;
  const int p = skipped_field();

  for (int y = o.First_Line; y < o.Last_Line; y++) {
    // From the second line on, the bottom edges of the line above serve as top edges here, which
    // saves tracing them again.
    std::swap(top, bottom);
    line_status(y, 0, 1);
    if (vista_on()) Prune_Vista_Tree(y);
    for (size_t i = 0; i < row_entries; i++) bottom[i].done = 0;
    // The first pixel of a line has no left neighbour to take an edge from.
    for (int j = 0; j < m; j++) block[j * m].done = 0;
    const bool test = o.Field_Render ? (y % 2) != p : true;

    for (int x = o.First_Column; x < o.Last_Column; x++) {
      Check_User_Abort(0);
      Stats[Number_Of_Pixels]++;
      // Starts at 1 in both directions: column 0 holds the left edge handed over by the previous
      // pixel, and row 0 is filled from the top edge below.
      for (int j = 1; j <= n; j++)
        for (int i = 1; i <= n; i++) block[j * m + i].done = 0;
      CornerSample* top_edge = &top[static_cast<size_t>(x) * n];
      CornerSample* bottom_edge = &bottom[static_cast<size_t>(x) * n];
      for (int i = 0; i <= n; i++) block[i] = top_edge[i];
      Colour colour;
      adaptive_subdivide(1, block, x, y, 0, 0, n, n, n, colour, test,
                         post_rows_on() ? &Current_Post_Row[x] : nullptr);
      Current_Line[x] = colour;
      Win_Assign_Pixel(x, y, &Current_Line[x]);
      Display_Pixel(x, y, Current_Line[x]);
      for (int i = 0; i <= n; i++) {
        // The next pixel begins at this pixel's last top entry, so a corner traced here must go
        // back into the row.
        top_edge[i] = block[i];
        bottom_edge[i] = block[n * m + i];
      }
      // The right edge of this pixel is the left edge of the next.
      for (int j = 0; j < m; j++) std::swap(block[j * m], block[j * m + n]);
    }
    finish_line(y);
  }
  write_last_line();
  free_adaptive_buffers();
}
