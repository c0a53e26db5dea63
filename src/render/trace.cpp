/*
 * Turns pixel positions into colours: single pixels, focal-blur averages, the mosaic preview and
 * the radiosity pretrace, and it also reloads a partly written image so that rendering can go on.
 * The previews call trace_pixel, which resets the ray state, traces either one camera ray or a
 * group of blurred ones, then clips and gamma-corrects the result. The blur tables are shared
 * state: Init_Focal_Blur must have built them for the current camera before a pixel is traced with
 * Focal_Blur set, and Free_Focal_Blur drops them. The pretrace changes global options while it
 * runs and puts them back at its end.
 */
#include "core/portable_math.h"
#include "render/trace.h"

#include <cmath>
#include <cstdio>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/chi_square.h"
#include "core/display.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core/user_abort.h"
#include "functions/function.h"
#include "image/image_file.h"
#include "image/post_process.h"
#include "render/camera_rays.h"
#include "render/render.h"
#include "render/vista_buffer.h"
#include "shading/radiosity.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"

// Non-zero while the blur tables are in place; trace_pixel branches on it. The radiosity pretrace
// clears it briefly around each of its samples without freeing the tables.
int Focal_Blur = 0;

namespace {

struct SamplePoint {
  double x, y;
};

// Focal-blur state of the frame.
double* Sample_Thresholds = nullptr;
// One lens position per sample, in units of the aperture, with 0 at the centre and the edges at
// -0.5 and 0.5.
SamplePoint* Sample_Grid = nullptr;
// Points at one of the static tables below, so it is never freed. After the terminating 0 the
// groups are 4 again.
const int* Sample_Groups = nullptr;  // group sizes, 0-terminated; null: groups of 4
// Largest random shift applied to a grid point in either direction, in the same units as the grid.
double Sample_Spread = 0.0;
// Unit vectors spanning the lens plane, both perpendicular to the viewing direction.
Vector XPerp, YPerp;
double Focal_Scale = 1.0;

// The hexagonal aperture patterns.
constexpr SamplePoint Hex_Grid_4[] = {{-0.25, 0.25}, {0.25, 0.25}, {-0.25, -0.25}, {0.25, -0.25}};
// Neighbours lie 0.288675 apart; half of that is the exact spread Init_Focal_Blur uses for 7
// samples.
constexpr SamplePoint Hex_Grid_7[] = {{-0.288675, 0}, {0, 0}, {0.288675, 0},  {-0.144338, 0.25}, {-0.144338, -0.25},
                                      {0.144338, 0.25}, {0.144338, -0.25}};
constexpr SamplePoint Hex_Grid_19[] = {
    {-0.19245, 0.333333},  {-0.19245, -0.333333}, {0.19245, 0.333333},    {0.19245, -0.333333},
    {0.3849, 0},           {-0.3849, 0},          {0, 0},                 {0, 0.333333},
    {0, -0.333333},        {-0.288675, 0.166667}, {-0.288675, -0.166667}, {0.288675, 0.166667},
    {0.288675, -0.166667}, {-0.096225, 0.166667}, {-0.096225, -0.166667}, {0.096225, 0.166667},
    {0.096225, -0.166667}, {-0.19245, 0},         {0.19245, 0}};
constexpr SamplePoint Hex_Grid_37[] = {
    {0, 0},           {-0.216506, 0.375},  {0.216506, -0.375},  {-0.216506, -0.375}, {0.216506, 0.375},
    {-0.433013, 0},   {0.433013, 0},       {-0.144338, 0.25},   {0.144338, -0.25},   {-0.144338, -0.25},
    {0.144338, 0.25}, {-0.288675, 0},      {0.288675, 0},       {-0.072169, 0.125},  {0.072169, -0.125},
    {-0.072169, -0.125}, {0.072169, 0.125}, {-0.144338, 0},     {0.144338, 0},       {-0.360844, 0.125},
    {-0.360844, -0.125}, {0.360844, 0.125}, {0.360844, -0.125}, {-0.288675, 0.25},   {-0.288675, -0.25},
    {0.288675, 0.25}, {0.288675, -0.25},   {-0.072169, 0.375},  {-0.072169, -0.375}, {0.072169, 0.375},
    {0.072169, -0.375}, {-0.216506, 0.125}, {-0.216506, -0.125}, {0.216506, 0.125},  {0.216506, -0.125},
    {0, 0.25},        {0, -0.25}};
constexpr int Hex_Groups_7[] = {7, 0};
constexpr int Hex_Groups_19[] = {7, 6, 6, 0};
// The sizes add up to 37, so the full pattern is used up just as the groups end. The variance test
// runs between groups, so smaller late groups allow an earlier stop.
constexpr int Hex_Groups_37[] = {7, 6, 6, 4, 4, 4, 4, 2, 0};

void set_colour(Colour& c, float r, float g, float b, float f, float t) { Make_ColourA(c, r, g, b, f, t); }

// Gives the vista tree search the callback form that Trace_Ray_Searched takes, with the global
// root filled in.
bool search_vista_tree(const Ray* ray, int column, Intersection* best) {
  return Intersect_Vista_Tree(ray, VistaRoot, column, best);
}

}  // namespace

// Traces a ray with the vista tree as the search for its first hit. A negative column, possible
// for a sample just left of the image, is treated as column 0.
double Trace_Primary_Ray(Ray* ray, Colour& colour, double weight, int column, Intersection* hit) {
  return Trace_Ray_Searched(ray, colour, weight, hit, search_vista_tree, column < 0 ? 0 : column);
}

// Puts the global tracing state back to that of a fresh camera ray; without it, depth and flags of
// the previous ray would carry over. ShadowRayFlag is cleared only for antialiasing samples and
// otherwise left as it is.
void Reset_Primary_Ray_State(bool antialias_sample) {
  TraceLevel = 1;
  Total_Depth = 0.0;
  ReflectedRayFlag = 0;
  CurrentTimeStep = 0;
  if (antialias_sample) ShadowRayFlag = 0;
}

// The option is read for each ray, so clearing OPT_VISTA_BUFFER, as the pretrace does, is enough
// to send rays through Trace_Ray instead.
double Trace_Camera_Ray(Ray* ray, Colour& colour, int column, Intersection* hit) {
  if (Options.OptionFlags & OPT_VISTA_BUFFER) return Trace_Primary_Ray(ray, colour, 1.0, column, hit);
  return Trace_Ray(ray, colour, 1.0, hit);
}

// The entry may be null, in which case no hit record is requested and no post-process data is
// stored. Coordinates are not checked against the image, and the pretrace does pass positions
// slightly outside it.
void trace_pixel(int x, int y, Colour& colour, PostProcessPixel* entry) {
  Stats[Number_Of_Pixels]++;
  Reset_Primary_Ray_State(false);
  Win_Pre_Pixel(x, y, &colour);
  Win_Test_Abort(0);

  if (Focal_Blur) {
    focal_blur_pixel(x, y, colour, entry);
  } else {
    Ray ray;
    if (create_ray(&ray, x, y, 0)) {
      Stats[Number_Of_Samples]++;
      CurrentTimeStep = 0;
      Intersection hit;
      const double depth = Trace_Camera_Ray(&ray, colour, x, entry != nullptr ? &hit : nullptr);
      if (entry != nullptr) Fill_Post_Process_Pixel(entry, &hit, colour, depth);
    } else {
      // No ray exists for this position, so the pixel becomes black and fully transparent.
      set_colour(colour, 0, 0, 0, 0, 1);
    }
  }
  // Clipping comes before gamma correction, so the correction works on values already in range,
  // and the display callback receives the finished colour.
  Clip_Colour(colour, colour);
  gamma_correct(colour);
  Win_Post_Pixel(x, y, &colour);
}

// ---- Focal blur ----

bool Focal_Blur_Is_Used() {
  // Blur needs a camera, an open aperture and at least one sample; the last condition keeps the
  // table sizes in Init_Focal_Blur above zero.
  const Camera* c = Frame.camera;
  return c != nullptr && c->Aperture != 0.0 && c->Blur_Samples > 0;
}

// Builds the blur tables for the current camera. Freeing first makes it repeatable for each frame
// and also resets the flag and the group pointer.
void Init_Focal_Blur() {
  Free_Focal_Blur();
  Focal_Blur = Focal_Blur_Is_Used() ? 1 : 0;
  if (!Focal_Blur) return;
  const Camera* c = Frame.camera;
  const int n = c->Blur_Samples;

  // Indexed by the number of samples taken minus one.
  Sample_Thresholds = MEM_NEW_ARRAY(double, static_cast<size_t>(n), "sample threshold list");
  if (n < 2) {
    Sample_Thresholds[0] = 0.0;
  } else {
    // Scales the chi-square values so that the limit for n - 1 samples is exactly the camera's
    // Variance. Fewer samples get a smaller limit, so an early stop demands a steadier result.
    // With n below 2 there would be no degrees of freedom, hence the separate case above.
    const double t1 = c->Variance / chdtri(n - 1, c->Confidence);
    for (int j = 0; j < n; j++) Sample_Thresholds[j] = t1 * chdtri(j + 1, c->Confidence);
  }

  const SamplePoint* pattern;
  int points;
  double exact_spread = 0.0;
  int exact_count = 0;
  // Picks the largest pattern that n can fill, except that below 7 the square of 4 is used even
  // for fewer samples. With n = 12 the 7-point pattern is taken and 5 more points are added
  // further down.
  if (n < 7) {
    pattern = Hex_Grid_4, points = 4, Sample_Groups = nullptr;
  } else if (n < 19) {
    pattern = Hex_Grid_7, points = 7, Sample_Groups = Hex_Groups_7, exact_count = 7, exact_spread = 0.144338;
  } else if (n < 37) {
    pattern = Hex_Grid_19, points = 19, Sample_Groups = Hex_Groups_19, exact_count = 19, exact_spread = 0.096225;
  } else {
    pattern = Hex_Grid_37, points = 37, Sample_Groups = Hex_Groups_37, exact_count = 37, exact_spread = 0.0721688;
  }
  // Exact pattern sizes use half the spacing between neighbours. Otherwise the spread is half the
  // side of a square holding 1/n of the area: n = 4 gives 0.25, so the points at -0.25 and 0.25
  // cover the whole range from -0.5 to 0.5.
  Sample_Spread = n == exact_count ? exact_spread : 1.0 / (2.0 * std::sqrt(static_cast<double>(n)));

  Sample_Grid = MEM_NEW_ARRAY(SamplePoint, static_cast<size_t>(n), "sample grid");
  const int taken = points < n ? points : n;
  for (int i = 0; i < taken; i++) Sample_Grid[i] = pattern[i];

  if (n > points) {
    // Fill the rest on a k x k grid of free cells, k odd and above the square root.
    int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
    // Gives 5 for n = 10 (root 3, odd, plus 2) and for n = 16 (root 4, even, plus 1). As k * k
    // exceeds n, there are enough free cells for every remaining sample.
    k += (k % 2 == 0) ? 1 : 2;
    auto* used = static_cast<unsigned char*>(MEM_CALLOC(static_cast<size_t>(k) * k, 1, "temporary sub-pixel grid"));
    auto cell = [k](double v) {
      // Maps -0.5 to 0.5 onto cells 0 to k - 1; with k = 5, 0.25 gives 3.75 and so cell 3. The
      // clamp catches a value on the upper edge, which would give k.
      int i = static_cast<int>(k * (v + 0.5));
      return i < 0 ? 0 : (i >= k ? k - 1 : i);
    };
    // Marks the cells the pattern already occupies, so that the added samples fall elsewhere.
    for (int i = 0; i < points; i++) used[cell(pattern[i].y) * k + cell(pattern[i].x)] = 1;
    int count = points;
    // The random fill is bounded: should the generator's pairs keep missing the last free
    // cells, the remaining ones are taken in order.
    long tries = 0;
    const long max_tries = 1000L * k * k;
    while (count < n && tries++ < max_tries) {
      const int a = Next_Rand() % k;
      const int b = Next_Rand() % k;
      if (used[b * k + a]) continue;
      used[b * k + a] = 1;
      // Stores the centre of the cell: with k = 5, a = 3 gives 7 / 10 - 0.5 = 0.2.
      Sample_Grid[count++] = {(2.0 * a + 1.0) / (2.0 * k) - 0.5, (2.0 * b + 1.0) / (2.0 * k) - 0.5};
    }
    // Does nothing when the random fill has finished. Otherwise it completes the grid, so all n
    // entries are set before use.
    for (int b = 0; b < k && count < n; b++)
      for (int a = 0; a < k && count < n; a++)
        if (!used[b * k + a]) {
          used[b * k + a] = 1;
          Sample_Grid[count++] = {(2.0 * a + 1.0) / (2.0 * k) - 0.5, (2.0 * b + 1.0) / (2.0 * k) - 0.5};
        }
    MEM_FREE(used);
  }

  // XPerp has to come first, since YPerp is built from it. Both are normalised so that the
  // aperture alone sets the size of the lens offset.
  VCross(XPerp, c->Up, c->Direction);
  VNormalize(XPerp, XPerp);
  VCross(YPerp, c->Direction, XPerp);
  VNormalize(YPerp, YPerp);
  // Factor that stretches a vector as long as the camera's Direction to the focal distance.
  Focal_Scale = c->Focal_Distance / VLength(c->Direction);
}

// May be called repeatedly or before any Init_Focal_Blur, as null pointers are skipped and both
// are reset after freeing.
void Free_Focal_Blur() {
  if (Sample_Thresholds != nullptr) MEM_FREE(Sample_Thresholds);
  if (Sample_Grid != nullptr) MEM_FREE(Sample_Grid);
  Sample_Thresholds = nullptr;
  Sample_Grid = nullptr;
  Sample_Groups = nullptr;
  Focal_Blur = 0;
}

// Moves the ray's start to a jittered point on the lens. The index i selects a Sample_Grid entry,
// so it must lie below Blur_Samples and the tables must exist.
void aperture_offset(Ray* ray, int i) {
  const Camera* c = Frame.camera;
  const double a = c->Aperture / 2.0;
  const double r1 = Next_Rand() * RAND_FRACTION;
  const double r2 = Next_Rand() * RAND_FRACTION;
  // The random part runs from -Sample_Spread to Sample_Spread around the grid point, and half the
  // aperture scales the sum to scene units.
  const double ox = ((r1 * 2.0 - 1.0) * Sample_Spread + Sample_Grid[i].x) * a;
  const double oy = ((r2 * 2.0 - 1.0) * Sample_Spread + Sample_Grid[i].y) * a;
  Vector offset;
  for (int k = 0; k < 3; k++) offset[k] = ox * XPerp[k] - oy * YPerp[k];
  VAdd(ray->Origin, c->Location, offset);
  // Subtracting the offset that was added to the origin keeps Location + Direction * Focal_Scale
  // on the ray whatever lens point is chosen. Rays of one image position therefore meet there, and
  // that distance stays sharp.
  for (int k = 0; k < 3; k++) ray->Direction[k] = ray->Direction[k] * Focal_Scale - offset[k];
  VNormalize(ray->Direction, ray->Direction);
}

// Averages samples group by group until the colour is steady enough or Blur_Samples is reached.
// The running sums s and s2 serve the stopping test, while sum carries all five channels for the
// result.
void focal_blur_pixel(int x, int y, Colour& colour, PostProcessPixel* entry) {
  const int max_samples = Frame.camera->Blur_Samples;
  Colour sum;
  set_colour(sum, 0, 0, 0, 0, 0);
  double s[4] = {0, 0, 0, 0}, s2[4] = {0, 0, 0, 0};
  constexpr int channels[4] = {pRED, pGREEN, pBLUE, pTRANSM};
  const int* group = Sample_Groups;
  int n = 0;
  for (;;) {
    int size = 4;
    // The pointer stays on the terminating 0 once it gets there, so later groups fall back to 4.
    if (group != nullptr && *group > 0) size = *group++;
    for (int g = 0; g < size && n < max_samples; g++) {
      const int gi = Next_Rand(), hi = Next_Rand(), li = Next_Rand(), mi = Next_Rand();
      // Picks one of 16 sub-pixel columns and jitters within it: gi % 16 = 0 with a scaled draw of
      // 0.5 gives 1/32 - 0.5 = -0.46875. The offsets stay within half a pixel of the centre.
      const double dx = (li * RAND_FRACTION - 0.5) / 16.0 + (2.0 * (gi % 16) + 1.0) / 32.0 - 0.5;
      const double dy = (mi * RAND_FRACTION - 0.5) / 16.0 + (2.0 * (hi % 16) + 1.0) / 32.0 - 0.5;
      Colour c;
      Ray ray;
      if (create_ray(&ray, x + dx, y + dy, n)) {
        Reset_Primary_Ray_State(false);
        Stats[Number_Of_Samples]++;
        Intersection hit;
        // Post-process data comes from the first sample alone; depths and hits are not averaged.
        const bool first = n == 0 && entry != nullptr;
        // Calls Trace_Ray directly, so blurred rays do not use the vista tree even when its option
        // is on.
        const double depth = Trace_Ray(&ray, c, 1.0, first ? &hit : nullptr);
        if (first) Fill_Post_Process_Pixel(entry, &hit, c, depth);
        // Clipping each sample before it is summed keeps one very bright hit from dominating the
        // average.
        Clip_Colour(c, c);
        for (int k = 0; k < 5; k++) sum[k] += c[k];
      } else {
        set_colour(c, 0, 0, 0, 0, 1);
      }
      for (int k = 0; k < 4; k++) {
        const double v = c[channels[k]];
        s[k] += v;
        s2[k] += v * v;
      }
      n++;
    }
    if (n >= max_samples) break;
    bool stable = true;
    for (int k = 0; k < 4 && stable; k++) {
      const double mean = s[k] / n;
      // Mean of squares minus square of the mean, divided by n again: the variance of the average,
      // not of single samples. Values 0 and 1 give (0.5 - 0.25) / 2 = 0.125.
      const double variance = (s2[k] / n - mean * mean) / n;
      // Written as a negated "less than" so that a NaN counts as unstable and sampling goes on.
      // One noisy channel is enough to ask for another group.
      if (!(variance < Sample_Thresholds[n - 1])) stable = false;
    }
    if (stable) break;
  }
  for (int k = 0; k < 5; k++) colour[k] = sum[k] / static_cast<float>(n);
}

// ---- Continue trace and previews ----

void Read_Aborted_Output() {
  OptionsRecord& o = Options;
  ImageFileHandle* handle = o.OutputFileHandle;
  // Largest value of a display channel: 8 bits give 255.
  Display_Max = kmath::pow(2.0, Frame.display_bits) - 1.0;
  Colour* line = Render_Previous_Line();

  // With no complete line read back the render starts at the first line of its window
  // (line 0 for a whole image), not one past a line that was never read.
  int last_line = o.First_Line - 1;
  int line_number = 0;
  int result;
  // Read_Line returns 1 for a line and 0 at the regular end; other results leave the loop and are
  // reported as an error after the file is closed.
  while ((result = handle->Read_Line(handle, line, &line_number)) == 1) {
    last_line = line_number;
    if (o.OptionFlags & OPT_DISPLAY) {
      for (int x = 0; x < Frame.screen_width; x++) {
        int r, g, b, a;
        colour_to_bytes(line[x], r, g, b, a);
        Display_Plot(x, line_number, r, g, b, a);
        Win_Test_Abort(1);
      }
    }
  }
  o.First_Line = last_line + 1;
  handle->Close_File(handle);
  if (result != 0) Fatal_Error("Error reading aborted data file.\n");
  // Reopened in append mode, so the lines already in the file stay and new ones follow them.
  if (handle->Open_File(handle, o.Full_Output_Path, &Frame.screen_width, &Frame.screen_height, o.Buffer_Size,
                        IMAGE_APPEND) != 1)
    Fatal_Error("Error opening output file.\n");
}

// Traces the window in ever finer blocks, halving the size per pass; start 8 and end 2 give passes
// of 8, 4 and 2. The upper left pixel stands for its block.
void Mosaic_Preview(int start_size, int end_size) {
  const OptionsRecord& o = Options;
  int pass = 1;
  for (int s = start_size; s >= end_size && s >= 1; s /= 2, pass++) {
    for (int y = o.First_Line; y < o.Last_Line; y += s) {
      line_status(y, 1, s);
      if (o.OptionFlags & OPT_VISTA_BUFFER) Prune_Vista_Tree(y);
      for (int x = o.First_Column; x < o.Last_Column; x += s) {
        Check_User_Abort(0);
        // The previous pass already traced this pixel and its colour is on the screen. At s = 4,
        // offset (8, 0) is skipped and (4, 0) is traced. This holds because the previous size was
        // 2 * s, as with powers of two.
        if (pass > 1 && (x - o.First_Column) % (2 * s) == 0 && (y - o.First_Line) % (2 * s) == 0) continue;
        Colour c;
        trace_pixel(x, y, c, nullptr);
        int r, g, b, a;
        colour_to_bytes(c, r, g, b, a);
        // Corners are inclusive while Last_Column is exclusive: a block of 8 at x = 96 in a
        // 100-pixel window ends at 99, not 103.
        const int x2 = x + s - 1 < o.Last_Column - 1 ? x + s - 1 : o.Last_Column - 1;
        const int y2 = y + s - 1 < o.Last_Line - 1 ? y + s - 1 : o.Last_Line - 1;
        Display_Plot_Rect(x, y, x2, y2, r, g, b, a);
      }
      if (o.OptionFlags & OPT_VERBOSE) Status_Info("\r");
    }
  }
}

// ---- Radiosity pretrace ----

namespace {

// Bytes of the samples of the previous and the current block row, by column: red, green,
// blue and alpha of each.
constexpr int PRETRACE_ROWS = 8;
// Two sets of four channel rows, addressed as set * 4 + channel; the pretrace swaps the roles of
// the sets after each block row.
unsigned char* Mosaic_Rows[PRETRACE_ROWS] = {};

bool radiosity_in_use() {
  return (Options.OptionFlags & OPT_RADIOSITY) && Options.Radiosity.Radiosity_Block_Given;
}

// A block of the pretrace drawn pixel by pixel, blended bilinearly from the samples of
// the block above-left, above, left and this one towards this block's far corner.
void draw_blended_block(int x, int y, int a, const unsigned char* const previous[4],
                        const unsigned char* const current[4]) {
  const OptionsRecord& o = Options;
  // At the window's left or top edge there is no neighbour, so this block's own samples take its
  // place. This also keeps stale rows of an earlier pass from being read.
  const int left = x - a >= o.First_Column ? x - a : x;
  const bool has_above = y - a >= o.First_Line;
  int corner[4][4];  // [above-left, above, left, this][channel]
  for (int k = 0; k < 4; k++) {
    const unsigned char* above_row = has_above ? previous[k] : current[k];
    corner[0][k] = above_row[left];
    corner[1][k] = above_row[x];
    corner[2][k] = current[k][left];
    corner[3][k] = current[k][x];
  }
  for (int j = 0; j < a && y + j < o.Last_Line; j++) {
    for (int i = 0; i < a && x + i < o.Last_Column; i++) {
      int v[4];
      for (int k = 0; k < 4; k++) {
        const int top = corner[0][k] * (a - i) + corner[1][k] * i;
        const int bottom = corner[2][k] * (a - i) + corner[3][k] * i;
        // The weights add up to a * a. With a = 4, i = 1, j = 2 and corners 0, 80, 40, 120, top is
        // 80, bottom is 240, and (80 * 2 + 240 * 2) / 16 = 40.
        v[k] = (top * (a - j) + bottom * j) / (a * a);
      }
      Display_Plot(x + i, y + j, v[0], v[1], v[2], v[3]);
    }
  }
}

}  // namespace

void Free_Pretrace_Buffers() {
  // Taken by reference so that the array entries themselves become null, which makes a second call
  // harmless.
  for (unsigned char*& row : Mosaic_Rows) {
    if (row != nullptr) MEM_FREE(row);
    row = nullptr;
  }
}

// Runs coarse passes over the window with RadiosityPretraceFlag set and a changed error bound. A
// start_size of 1 means the block sizes come from the radiosity settings; other values are used
// after clamping.
void Radiosity_Pretrace(int start_size, int end_size) {
  OptionsRecord& o = Options;
  RadiositySettings& rs = o.Radiosity;
  // Kept to restore the setting exactly; otherwise the factor would pile up from one pretrace to
  // the next.
  const double saved_error_bound = rs.Error_Bound;
  rs.Error_Bound *= rs.Low_Error_Factor;
  RadiosityPretraceFlag = 1;
  Make_ColourA(RadiosityLevel1Sum, 0, 0, 0, 0, 0);
  RadiosityLevel1Count = 0;

  if (start_size != 1) {
    if (start_size < 2) start_size = 2;
    if (end_size < 2) end_size = 2;
    if (end_size > start_size) end_size = start_size;
  } else {
    start_size = end_size = 8;
    if (rs.Pretrace_Start != 0.0 && rs.Pretrace_End != 0.0) {
      const int s = Frame.screen_width > Frame.screen_height ? Frame.screen_width : Frame.screen_height;
      // The settings are fractions of the longer image side: with 800 pixels, 0.125 and 0.03125
      // give 100 and 25, hence passes of 100, 50 and 25.
      start_size = static_cast<int>(s * rs.Pretrace_Start);
      end_size = static_cast<int>(s * rs.Pretrace_End);
      if (start_size < 2) start_size = 2;
      if (end_size < 2) end_size = 2;
      // Guarantees at least one pass, since the loop runs only while the size is not below
      // end_size.
      if (end_size > start_size) end_size = start_size;
    }
  }

  // The pretrace samples fall on scattered rows and may lie just outside the image, which
  // the vista tree does not cover: they go through the bounding tree.
  const unsigned vista = o.OptionFlags & OPT_VISTA_BUFFER;
  o.OptionFlags &= ~OPT_VISTA_BUFFER;
  const bool display = (o.OptionFlags & OPT_DISPLAY) != 0;
  const unsigned char* previous[4] = {};
  const unsigned char* current[4] = {};
  if (display && o.Last_Column > 0) {
    // Indexed by absolute column, so the length is Last_Column and not the width of the window.
    for (unsigned char*& row : Mosaic_Rows)
      row = static_cast<unsigned char*>(MEM_CALLOC(static_cast<size_t>(o.Last_Column), 1, "mosaic row buffer"));
  }
  Colour* line = Render_Previous_Line();
  bool blending = false;
  bool first_pass = true;

  for (int a = start_size; a > 1 && a >= end_size; a /= 2) {
    // Stays on once set, because the sizes only shrink. Larger blocks are drawn as flat
    // rectangles.
    if (a <= 8) blending = true;
    int row_set = 0;
    for (int y = o.First_Line; y < o.Last_Line; y += a) {
      line_status(y, 1, a);
      if (display) {
        for (int k = 0; k < 4; k++) {
          previous[k] = Mosaic_Rows[(1 - row_set) * 4 + k];
          current[k] = Mosaic_Rows[row_set * 4 + k];
        }
      }
      for (int x = o.First_Column; x < o.Last_Column; x += a) {
        Check_User_Abort(0);
        const int r1 = Next_Rand(), r2 = Next_Rand();
        Colour c;
        // One sharp ray per block is enough here; the flag is put back at once so that later
        // pixels are blurred as usual.
        const int blur = Focal_Blur;
        Focal_Blur = 0;
        // Aims at the block's centre, shifted by up to one pixel: for a = 8 the column is x + 3, x
        // + 4 or x + 5.
        trace_pixel(x + a / 2 - 1 + r1 % 3, y + a / 2 - 1 + r2 % 3, c, nullptr);
        Focal_Blur = blur;
        line[x] = c;
        Win_Assign_Pixel(x, y, &line[x]);
        if (!display) continue;
        int bytes[4];
        colour_to_bytes(c, bytes[0], bytes[1], bytes[2], bytes[3]);
        // Stored before blending, which reads this block's own sample as its fourth corner.
        for (int k = 0; k < 4; k++) Mosaic_Rows[row_set * 4 + k][x] = static_cast<unsigned char>(bytes[k]);
        if (blending) {
          draw_blended_block(x, y, a, previous, current);
        } else {
          const int x2 = x + a - 1 < o.Last_Column - 1 ? x + a - 1 : o.Last_Column - 1;
          const int y2 = y + a - 1 < o.Last_Line - 1 ? y + a - 1 : o.Last_Line - 1;
          Display_Plot_Rect(x, y, x2, y2, bytes[0], bytes[1], bytes[2], bytes[3]);
        }
      }
      if (o.OptionFlags & OPT_VERBOSE) {
        if (radiosity_in_use()) Status_Info("  %ld radiosity samples", RadiosityGatherCount);
        Status_Info(".    \r");
      }
      row_set = 1 - row_set;
    }
    // Considered after the first pass only, and written only when samples were counted and their
    // red, green and blue sums are positive together.
    if (first_pass && RadiosityLevel1Count > 0 && RadiosityCacheFile != nullptr &&
        RadiosityLevel1Sum[pRED] + RadiosityLevel1Sum[pGREEN] + RadiosityLevel1Sum[pBLUE] > 0.0f)
      std::fprintf(RadiosityCacheFile, "B%g\n", rs.Brightness);
    first_pass = false;
  }

  Free_Pretrace_Buffers();
  // Sets the bit again only if it was set on entry, as the saved value is 0 otherwise.
  o.OptionFlags |= vista;
  rs.Error_Bound = saved_error_bound;
  RadiosityPretraceFlag = 0;
  // Blanks out the progress text, then returns the cursor to the start of the line.
  if (o.OptionFlags & OPT_VERBOSE) Status_Info("%70s\r", "");
  if (RadiosityCacheFile != nullptr) std::fputs("P\n", RadiosityCacheFile);
  RadiosityPretraceDone = 1;
}
