/*
 * Builds a terrain from an image as a grid of 16-bit heights, two triangles to a cell, and
 * intersects rays with it. Compute_HField reads the heights, fixes the container's floor and top,
 * then derives optional vertex normals and blocks with their height ranges. A ray is taken into
 * grid space, cut to the container, led from block to block, and walked cell by cell where its
 * height meets the block's range. Copies share the counted HFieldData but own their transform and
 * container. Unsmoothed fields leave hit normals in that shared data for HField_Normal to look up.
 */
#include "shapes/height_field.h"

#include <cmath>

#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "image/image_reader.h"
#include "shapes/box.h"

namespace {

// Serves several purposes: near-zero direction parts, the least accepted depth, and margins at
// cell and block edges.
constexpr double EPSILON = 1.0e-10;
constexpr double BOX_MARGIN = 0.001;
// Stands for the crossing of a border that the ray runs parallel to.
constexpr double FAR_DEPTH = 2.0e10;
constexpr double FULL_HEIGHT = 65536.0;
// Maps a unit vector's components, -1 to 1, into the range of int16_t.
constexpr double NORMAL_SCALE = 32767.0;
// Lets the triangles overlap slightly, so that a ray through a shared edge does not slip between
// them. Such a ray may hit both.
constexpr double TRIANGLE_SLACK = 0.0001;

// What one intersection call carries through the walks: the ray in grid space (the
// direction not normalised, so depths are world depths), the depth window and where hits go.
struct HField_Walk {
  HField* field;
  HFieldData* data;
  Vector O, D;
  const Ray* world;
  Istack* stack;
  double entry, exit;
  bool cache;       // flat field: the hit normals are kept for the Normal operation
  bool every_cell;  // inside a compound object: the hits of every cell are wanted
};

// trunc() of a value known to lie near the grid, held to 0..limit so that no rounding can
// reach outside the rows.
int grid_index(double v, int limit) {
  // The negated test also catches a value that is not a number, which must not reach the cast.
  if (!(v > 0.0)) return 0;
  if (v >= limit) return limit;
  return static_cast<int>(v);
}

double min3(double a, double b, double c) { return std::fmin(a, std::fmin(b, c)); }
double max3(double a, double b, double c) { return std::fmax(a, std::fmax(b, c)); }

bool push_hit(HField_Walk& w, double t, const Vector& normal, double gx, double gz) {
  Stats[Ray_HField_Triangle_Tests_Succeeded]++;
  Vector point;
  // The point is taken on the world ray; t is valid there because the local direction keeps its
  // transformed length.
  VAddScaled(point, w.world->Origin, t, w.world->Direction);
  // A clipped hit reports failure, so the walk goes on to cells further along the ray.
  if (!Point_In_Clip_List(point, w.field->Clip)) return false;
  Intersection& entry = w.stack->Entries[w.stack->Top];
  entry.Depth = t;
  entry.IPoint = point;
  entry.Object = w.field;
  Push_Intersection(w.stack);
  // When the cache is full the hit still counts; HField_Normal then works out the normal itself.
  if (w.cache && w.data->cache_count < HF_CACHE_SIZE) {
    HFieldCacheEntry& c = w.data->normal_cache[w.data->cache_count++];
    c.x = gx;
    c.z = gz;
    c.normal = normal;
  }
  return true;
}

// The two triangles of cell (x, z) where the ray's height lies in [y_low, y_high].
int Intersect_HField_Cell(int x, int z, HField_Walk& w, double y_low, double y_high) {
  Stats[Ray_HField_Cell_Tests]++;
  const HFieldData* d = w.data;
  // A cell reads the heights at x + 1 and z + 1, so its index must stop at max_x and max_z.
  if (x > d->max_x) x = d->max_x;
  if (z > d->max_z) z = d->max_z;
  if (x < 0) x = 0;
  if (z < 0) z = 0;
  const double h00 = d->heights[z][x], h10 = d->heights[z][x + 1];
  const double h01 = d->heights[z + 1][x], h11 = d->heights[z + 1][x + 1];
  // The ray's heights over this cell are compared with all four corners first, which spares the
  // triangle tests when it passes clear above or below.
  if (std::fmax(max3(h00, h10, h01), h11) < y_low || std::fmin(min3(h00, h10, h01), h11) > y_high) return 0;
  Stats[Ray_HField_Cell_Tests_Succeeded]++;

  const Vector& O = w.O;
  const Vector& D = w.D;
  int found = 0;
  if (max3(h00, h10, h01) >= y_low && min3(h00, h10, h01) <= y_high) {
    Stats[Ray_HField_Triangle_Tests]++;
    // The upward normal of the triangle at corner (x, z). With h00 = 10, h10 = 12 and h01 = 10 it
    // is (-2, 1, 0): ground rising towards x leans the normal back.
    const Vector n = Vector{{h00 - h10, 1.0, h00 - h01}};
    const double denom = VDot(n, D);
    // Near zero the ray runs along the triangle's plane and the division would be meaningless.
    if (denom < -EPSILON || denom > EPSILON) {
      // Solves the plane equation through corner (x, z); the height term has no factor because the
      // normal's y is 1.
      const double t = ((x - O[X]) * n[X] + (h00 - O[Y]) + (z - O[Z]) * n[Z]) / denom;
      if (t >= w.entry && t <= w.exit) {
        // The position within the cell; this triangle is the half where u + v is at most 1.
        const double u = O[X] + t * D[X] - x, v = O[Z] + t * D[Z] - z;
        if (u >= -TRIANGLE_SLACK && v >= -TRIANGLE_SLACK && u + v <= 1.0 + TRIANGLE_SLACK &&
            push_hit(w, t, n, x + u, z + v))
          found = 1;
      }
    }
  }
  if (max3(h11, h10, h01) >= y_low && min3(h11, h10, h01) <= y_high) {
    Stats[Ray_HField_Triangle_Tests]++;
    // The other half of the cell, measured from its far corner (x + 1, z + 1), so the height
    // differences are taken from h11.
    const Vector n = Vector{{h01 - h11, 1.0, h10 - h11}};
    const double denom = VDot(n, D);
    if (denom < -EPSILON || denom > EPSILON) {
      const double t = ((x + 1 - O[X]) * n[X] + (h11 - O[Y]) + (z + 1 - O[Z]) * n[Z]) / denom;
      if (t >= w.entry && t <= w.exit) {
        const double u = O[X] + t * D[X] - x, v = O[Z] + t * D[Z] - z;
        if (u <= 1.0 + TRIANGLE_SLACK && v <= 1.0 + TRIANGLE_SLACK && u + v >= 1.0 - TRIANGLE_SLACK &&
            push_hit(w, t, n, x + u, z + v))
          found = 1;
      }
    }
  }
  return found;
}

// One step of a cell walk: true when the walk is to stop with what it has found.
bool cell_hit(HField_Walk& w, int x, int z, double y0, double y1, int& result) {
  // A falling ray has y0 above y1, so the two are put in order before the comparison.
  if (!Intersect_HField_Cell(x, z, w, std::fmin(y0, y1), std::fmax(y0, y1))) return false;
  result = 1;
  // A field inside a compound object must report all its hits, because the group may reject the
  // nearest; otherwise the first cell with a hit ends the walk.
  return !w.every_cell;
}

// A start point outside its block by a hair is moved onto the block's edge; further out
// the block is skipped.
bool clamp_start(double& s, int lo, int hi) {
  if (s < lo) {
    if (s < lo - BOX_MARGIN) return false;
    s = lo;
  }
  // hi is a cell index, so the valid range reaches up to hi + 1. With hi = 7, a start at 8 moves
  // just below 8 and the cast gives cell 7 instead of 8.
  if (s > hi + 1 - EPSILON) {
    if (s > hi + 1.0000000001) return false;
    s = hi + 1 - EPSILON;
  }
  return true;
}

// The digital walk over the cells of one block (and one column and row past it), along
// the major axis a and the minor axis b of the ray.
int dda_traversal(HField_Walk& w, Vector S, const HFieldBlock& block) {
  const HFieldData* d = w.data;
  const int xe = block.x1 + 1 < d->max_x ? block.x1 + 1 : d->max_x;
  const int ze = block.z1 + 1 < d->max_z ? block.z1 + 1 : d->max_z;
  // The start height is included so that a ray entering above the block's heights is not stopped
  // before it has come down to them.
  const double y_lo = std::fmin(block.min_y, S[Y]) - EPSILON;
  const double y_hi = std::fmax(block.max_y, S[Y]) + EPSILON;
  if (!clamp_start(S[X], block.x0, xe) || !clamp_start(S[Z], block.z0, ze)) {
    Debug_Info("Illegal grid value in dda_traversal().\n");
    return 0;
  }
  const Vector& D = w.D;
  // Stepping along the larger component keeps m at or below 1, so the ray crosses at most one
  // minor border per major step. The caller has dealt with vertical rays, so D[a] is not zero.
  const bool x_major = std::fabs(D[X]) >= std::fabs(D[Z]);
  const int a = x_major ? X : Z, b = x_major ? Z : X;
  const int a_lo = x_major ? block.x0 : block.z0, a_hi = x_major ? xe : ze;
  const int b_lo = x_major ? block.z0 : block.x0, b_hi = x_major ? ze : xe;

  const double m = std::fabs(D[b] / D[a]);
  // The start has been clamped to the grid and is not negative, so the cast rounds down.
  int ia = static_cast<int>(S[a]), ib = static_cast<int>(S[b]);
  const double fa = S[a] - std::floor(S[a]), fb = S[b] - std::floor(S[b]);
  const int sa = D[a] >= 0.0 ? 1 : -1, sb = D[b] >= 0.0 ? 1 : -1;
  // Tells how far past the next minor border the ray is when it leaves this major step. Going up
  // on both axes with fa = 0.25, fb = 0.5 and m = 0.8, it is 0.75 * 0.8 - 0.5 = 0.1: positive, so
  // the border is crossed within the step.
  double err = (sa > 0 ? 1.0 - fa : fa) * m + (sb > 0 ? fb - 1.0 : -fb);
  const double dy = D[Y] / std::fabs(D[a]);
  // Extends the ray back to the edge where the step begins, so y0 to y1 spans the full step.
  // Rising with fa = 0.25, dy = 4 and start height 100, it runs from 99 to 103.
  double y0 = S[Y] - (sa > 0 ? fa : 1.0 - fa) * dy;
  double y1 = y0 + dy;
  int result = 0;
  // The cell at places (ia, ib) along the two axes.
  auto stop_at = [&](int i, int j) {
    // Turns major and minor places back into x and z.
    return x_major ? cell_hit(w, i, j, y0, y1, result) : cell_hit(w, j, i, y0, y1, result);
  };
  for (;;) {
    if (stop_at(ia, ib)) return 1;
    // The ray changes minor cell before the major step ends, so the second cell is tested with the
    // same height span.
    if (err > EPSILON) {
      ib += sb;
      if (ib < b_lo || ib > b_hi) return result;
      if (stop_at(ia, ib)) return 1;
      err -= 1.0;
    } else if (err > -EPSILON) {
      // Through a corner: both ways at once, the side cell untouched.
      ib += sb;
      err -= 1.0;
    }
    err += m;
    ia += sa;
    y0 = y1;
    y1 += dy;
    // The height changes steadily in one direction, so a ray that has left the range cannot come
    // back into it.
    if (y0 < y_lo || y0 > y_hi) return result;
    if (ia < a_lo || ia > a_hi || ib < b_lo || ib > b_hi) return result;
  }
}

int HField_Block_Traversal(HField_Walk& w, const Vector& S) {
  const HFieldData* d = w.data;
  const Vector& O = w.O;
  const Vector& D = w.D;
  const bool px = std::fabs(D[X]) < EPSILON, pz = std::fabs(D[Z]) < EPSILON;
  // A vertical ray stays in one cell; its height span runs from the start to the top or the bottom
  // of the height range.
  if (px && pz) {
    const double limit = D[Y] >= 0.0 ? FULL_HEIGHT : 0.0;
    return Intersect_HField_Cell(grid_index(S[X], d->max_x), grid_index(S[Z], d->max_z), w, std::fmin(S[Y], limit),
                                 std::fmax(S[Y], limit));
  }
  // With one block there are no borders to step over.
  if (d->block_columns <= 1 && d->block_rows <= 1) return dda_traversal(w, S, d->blocks[0][0]);

  const int sx = D[X] >= 0.0 ? 1 : -1, sz = D[Z] >= 0.0 ? 1 : -1;
  int bx = grid_index(S[X] / d->block_width, d->block_columns - 1);
  int bz = grid_index(S[Z] / d->block_depth, d->block_rows - 1);
  Vector Q = S;
  const double eps = (px || pz) ? 0.0 : EPSILON / std::fmax(D[X], D[Z]);
  int result = 0;
  for (;;) {
    Stats[Ray_HField_Block_Tests]++;
    const HFieldBlock& block = d->blocks[bz][bx];
    // Depth at which the ray crosses the block's border in its direction of travel, counted from
    // the ray's origin and not from S. For cells 0 to 7, origin -2 and direction 2, it is (8 + 2)
    // / 2 = 5.
    const double tX = px ? FAR_DEPTH : ((sx >= 0 ? block.x1 + 1 : block.x0) - O[X]) / D[X];
    const double tZ = pz ? FAR_DEPTH : ((sz >= 0 ? block.z1 + 1 : block.z0) - O[Z]) / D[Z];
    // The nearer crossing decides which neighbour comes next, and a crossing not ahead of the
    // origin is passed over. Nearly equal depths mean a block corner, where both indices move.
    bool step_x, step_z;
    double t;
    if (pz) step_x = true, step_z = false, t = tX;
    else if (px) step_x = false, step_z = true, t = tZ;
    else if (tX < tZ - eps && tX > 0.0) step_x = true, step_z = false, t = tX;
    else if (tX >= tZ + eps || tX <= 0.0) step_x = false, step_z = true, t = tZ;
    else step_x = step_z = true, t = tX;
    Vector E;
    VAddScaled(E, O, t, D);
    // The block is walked if the heights of the segment from Q to E overlap its range; otherwise
    // it is passed over whole.
    if (std::fmin(Q[Y], E[Y]) <= block.max_y + EPSILON && std::fmax(Q[Y], E[Y]) >= block.min_y - EPSILON) {
      Stats[Ray_HField_Block_Tests_Succeeded]++;
      if (dda_traversal(w, Q, block)) {
        // Blocks come in the order the ray meets them, so a field on its own can stop at the first
        // one with a hit.
        if (!w.every_cell) return 1;
        result = 1;
      }
    }
    if (step_x) bx += sx;
    if (step_z) bz += sz;
    // The exit point becomes the start in the next block, where clamp_start absorbs its rounding
    // error.
    Q = E;
    if (bx < 0 || bx >= d->block_columns || bz < 0 || bz >= d->block_rows) return result;
    // Beyond the grid's heights and moving away from them: nothing more to meet.  (A ray
    // still heading towards the heights goes on.)
    if (E[Y] < d->min_height - EPSILON && D[Y] <= 0.0) return result;
    if (E[Y] > d->max_height + EPSILON && D[Y] >= 0.0) return result;
    // A height that is not finite would defeat the comparisons above.
    if (!std::isfinite(E[Y])) return result;
  }
}

// ---- Building ----

void hfield_normalize(Vector& v) {
  // A vector too short to divide by becomes straight up.
  const double length = VLength(v);
  if (length <= EPSILON) Make_Vector(v, 0.0, 1.0, 0.0);
  else VScaleEq(v, 1.0 / length);
}

int add_triangle_normal(const HFieldData* d, int W, int H, int c, int r, int c1, int r1, int c2, int r2, Vector& sum) {
  // A neighbour beyond the grid means there is no such triangle, and nothing is added.
  if (c1 < 0 || c1 >= W || r1 < 0 || r1 >= H || c2 < 0 || c2 >= W || r2 < 0 || r2 >= H) return 0;
  const double h0 = d->heights[r][c];
  const Vector d1 = Vector{{static_cast<double>(c1 - c), d->heights[r1][c1] - h0, static_cast<double>(r1 - r)}};
  const Vector d2 = Vector{{static_cast<double>(c2 - c), d->heights[r2][c2] - h0, static_cast<double>(r2 - r)}};
  // The cross product of the two edges. On level ground, edges (1, 0, 0) and (0, 0, 1) give (0, 1,
  // 0).
  Vector n = Vector{{d2[Y] * d1[Z] - d2[Z] * d1[Y], d2[Z] * d1[X] - d2[X] * d1[Z], d2[X] * d1[Y] - d2[Y] * d1[X]}};
  hfield_normalize(n);
  // The order of the neighbours decides the product's sign; turning each normal upwards keeps them
  // from cancelling in the sum.
  if (n[Y] < 0.0) VScaleEq(n, -1.0);
  VAddEq(sum, n);
  return 1;
}

void build_hfield_normals(HFieldData* d, int last_column, int last_row) {
  const int W = last_column + 1, H = last_row + 1;
  d->vertex_normals = MEM_NEW_ARRAY(int16_t(*)[3], H, "height field normals");
  // Destroy_HField frees the normal rows by this count.
  d->normal_rows = H;
  for (int r = 0; r < H; r++) d->vertex_normals[r] = MEM_NEW_ARRAY(int16_t[3], W, "height field normals");
  for (int r = 0; r < H; r++) {
    Win_Test_Abort(0);
    for (int c = 0; c < W; c++) {
      Vector sum = Vector{{0.0, 0.0, 0.0}};
      int added = 0;
      // One triangle for each quarter around the vertex, all of equal weight as each normal has
      // unit length. An inner vertex has four, an edge vertex two and a corner vertex one; a grid
      // of a single row or column has none, which is fatal below.
      added += add_triangle_normal(d, W, H, c, r, c + 1, r, c, r + 1, sum);
      added += add_triangle_normal(d, W, H, c, r, c, r + 1, c - 1, r, sum);
      added += add_triangle_normal(d, W, H, c, r, c - 1, r, c, r - 1, sum);
      added += add_triangle_normal(d, W, H, c, r, c, r - 1, c + 1, r, sum);
      if (added == 0) Fatal_Error("Failed to find any normals at: (%d, %d).\n", r, c);
      hfield_normalize(sum);
      int16_t* stored = d->vertex_normals[r][c];
      for (int k = 0; k < 3; k++) stored[k] = static_cast<int16_t>(sum[k] * NORMAL_SCALE);
      // A slope so steep that its upward part truncates to nothing would have no slope
      // ratio to blend; the least upward part keeps the direction and the division sound.
      if (stored[Y] < 1) stored[Y] = 1;
    }
  }
}

void build_hfield_blocks(HField* field) {
  HFieldData* d = field->data;
  const Box* box = field->container;
  // About the square root of the cell count on each side balances the number of blocks against
  // their size. With max_x = 100 there are 10 columns of width 11, the last holding cells 99 and
  // 100.
  int nc = static_cast<int>(std::sqrt(static_cast<double>(d->max_x)));
  int nr = static_cast<int>(std::sqrt(static_cast<double>(d->max_z)));
  if (nc < 1) nc = 1;
  if (nr < 1) nr = 1;
  const int bw = static_cast<int>(std::ceil(static_cast<double>(d->max_x + 2) / nc));
  const int bd = static_cast<int>(std::ceil(static_cast<double>(d->max_z + 2) / nr));
  if (bw * nc < d->max_x + 2) nc++;
  if (bd * nr < d->max_z + 2) nr++;

  if (!(field->Flags & HIERARCHY_FLAG) || (nc == 1 && nr == 1)) {
    d->block_columns = d->block_rows = 1;
    d->block_width = d->max_x + 1;
    d->block_depth = d->max_z + 1;
    d->blocks = MEM_NEW_ARRAY(HFieldBlock*, 1, "height field blocks");
    d->blocks[0] = MEM_NEW_ARRAY(HFieldBlock, 1, "height field blocks");
    // The height range comes from the container, so its floor and top must be settled before this
    // runs.
    d->blocks[0][0] = HFieldBlock{0, d->max_x, 0, d->max_z, box->Corner1[Y], box->Corner2[Y]};
    return;
  }
  d->block_columns = nc;
  d->block_rows = nr;
  d->block_width = bw;
  d->block_depth = bd;
  d->blocks = MEM_NEW_ARRAY(HFieldBlock*, nr, "height field blocks");
  for (int b = 0; b < nr; b++) {
    Win_Test_Abort(1);
    d->blocks[b] = MEM_NEW_ARRAY(HFieldBlock, nc, "height field blocks");
    for (int a = 0; a < nc; a++) {
      HFieldBlock& k = d->blocks[b][a];
      k.x0 = a * bw;
      k.x1 = k.x0 + bw - 1 < d->max_x ? k.x0 + bw - 1 : d->max_x;
      k.z0 = b * bd;
      k.z1 = (b + 1) * bd - 1 < d->max_z ? (b + 1) * bd - 1 : d->max_z;
      double lowest = 2e10, highest = -2e10;
      // A block past the grid's end (possible when a count grew) keeps to the last cells.
      const int x_end = k.x1 + 1, z_end = k.z1 + 1;
      // The scan reads one height past the last cell in each direction, since that cell's far
      // corners lie there: cells 0 to 10 need columns 0 to 11. Neighbouring blocks share those
      // heights.
      for (int z = k.z0 < z_end ? k.z0 : z_end; z <= z_end; z++)
        for (int x = k.x0 < x_end ? k.x0 : x_end; x <= x_end; x++) {
          const double h = d->heights[z][x];
          if (h < lowest) lowest = h;
          if (h > highest) highest = h;
        }
      // Ground below the floor cannot be met, so the range begins no lower than the floor.
      k.min_y = std::fmax(lowest, box->Corner1[Y]) - BOX_MARGIN;
      k.max_y = highest + BOX_MARGIN;
    }
  }
}

// Eased weight: slow at both ends of the cell.
double hfield_ease(double t) {
  // The halves meet at 0.5: an input of 0.25 gives 0.125 and 0.75 gives 0.875.
  if (t <= 0.5) return 2.0 * t * t;
  return 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
}

// The container floor from a water level in height units.  The level raises the floor; one
// at or above the top would leave no field at all (and an upside-down box), so the floor
// stays at most at the highest height.  A level that is not a number leaves the floor at
// the lowest height.
void set_floor(HField* field, double level) {
  const HFieldData* d = field->data;
  double floor = level > d->min_height ? level : d->min_height;
  if (floor > d->max_height) floor = d->max_height;
  // For heights 1000 to 5000, a level of 3000 puts the floor at 2999.999, and 9000 puts it at
  // 4999.999.
  field->container->Corner1[Y] = floor - BOX_MARGIN;
}

Vector stored_normal(const HFieldData* d, int x, int z) {
  // The result is still scaled by NORMAL_SCALE; callers take ratios of its parts or normalise the
  // blend at the end.
  const int16_t* n = d->vertex_normals[z][x];
  return Vector{{static_cast<double>(n[X]), static_cast<double>(n[Y]), static_cast<double>(n[Z])}};
}

}  // namespace

const ObjectMethods HField_Methods = {
    All_HField_Intersections, Inside_HField,   HField_Normal,    Default_UVCoord, Copy_HField,    Translate_HField,
    Rotate_HField,            Scale_HField,    Transform_HField, Toggle_Inverted, Destroy_HField,
};

// Maps the grid onto a unit cube: 101 columns span 0 to 100 and are scaled by 0.01. Both sizes
// must be at least 2, or the scale divides by zero. The floor returns to 0, so a water level has
// to be set after this call.
void Size_HField(HField* field, int width, int height) {
  const double W = width, H = height;
  Make_Vector(field->container->Corner1, 0.0, 0.0, 0.0);
  Make_Vector(field->container->Corner2, W - 1.0, FULL_HEIGHT, H - 1.0);
  Scaling_Transform(field->Trans, Vector{{1.0 / (W - 1.0), 1.0 / FULL_HEIGHT, 1.0 / (H - 1.0)}});
  Compute_HField_BBox(field);
}

HField* Create_HField() {
  HField* field = MEM_NEW(HField, "height field");
  field->Methods = &HField_Methods;
  field->Type = WATER_LEVEL_OK_OBJECT | SMOOTH_OK_OBJECT | HIERARCHY_OK_OBJECT;
  field->Flags = HIERARCHY_FLAG;
  Make_Infinite_BBox(field->BBox);
  field->Trans = Create_Transform();
  field->container = Create_Box();
  field->data = MEM_NEW(HFieldData, "height field");
  // Counts the fields sharing the data; Copy_HField raises it and Destroy_HField lowers it.
  field->data->users = 1;
  field->smooth_mode = 0;
  return field;
}

void Compute_HField(HField* field, const Image* image) {
  const bool palette = image->palette != nullptr;
  if (!(image->file_kind & (IMAGE_TGA | IMAGE_PGM | IMAGE_PPM | IMAGE_PNG)))
    Fatal_Error("Unknown image type in Compute_HField().\n");
  HFieldData* d = field->data;
  const int W = image->iwidth, H = image->iheight;
  // The row count is known to Destroy_HField from here on, however the build ends.
  d->max_x = W - 2;
  // These are the last cell indices, one less than the last height index: 5 columns have heights 0
  // to 4 and cells 0 to 3.
  d->max_z = H - 2;
  d->heights = MEM_NEW_ARRAY(uint16_t*, H, "height field");
  uint16_t lowest = 65535, highest = 0;
  for (int r = 0; r < H; r++) {
    Win_Test_Abort(0);
    uint16_t* row = d->heights[r] = MEM_NEW_ARRAY(uint16_t, W, "height field");
    // Image rows are read bottom first, so the picture's last row lies at z = 0.
    const int y = H - 1 - r;
    for (int c = 0; c < W; c++) {
      // A palette index supplies the high byte alone, so 255 gives 65280. Otherwise the first two
      // of a row's four planes are the high and low bytes: 1 and 2 give 258.
      const unsigned h = palette ? image->rows[y][c] * 256u : image->rows[4 * y][c] * 256u + image->rows[4 * y + 1][c];
      row[c] = static_cast<uint16_t>(h);
      if (row[c] < lowest) lowest = row[c];
      if (row[c] > highest) highest = row[c];
    }
  }
  d->min_height = lowest;
  d->max_height = highest;
  // Until now Corner1[Y] has held the requested water level; with the extreme heights known it
  // becomes the real floor. Normals and blocks follow, the blocks reading the floor and top set
  // here.
  set_floor(field, field->container->Corner1[Y]);
  field->container->Corner2[Y] = highest + BOX_MARGIN;
  if (field->Flags & SMOOTHED_FLAG) build_hfield_normals(d, W - 1, H - 1);
  build_hfield_blocks(field);
}

void Compute_HField_BBox(HField* field) {
  const Vector& a = field->container->Corner1;
  const Vector& b = field->container->Corner2;
  Make_BBox(field->BBox, a[X], a[Y], a[Z], b[X] - a[X], b[Y] - a[Y], b[Z] - a[Z]);
  Recompute_BBox(&field->BBox, field->Trans);
}

void Set_HField_Smooth_Mode(SceneObject* object, int mode) {
  if (HField* field = As_HField(object)) field->smooth_mode = mode;
}

void Set_HField_Water_Level(SceneObject* object, double level) {
  HField* field = As_HField(object);
  if (field == nullptr) return;
  // A copy of a finished field takes the level on its own heights at once.
  if (field->data->heights != nullptr) {
    // The level is a fraction of the full height, so 0.5 means 32768.
    set_floor(field, level * FULL_HEIGHT);
    Compute_HField_BBox(field);
  } else {
    // Without heights the level cannot be limited yet, so it is left here for Compute_HField to
    // pick up.
    field->container->Corner1[Y] = level * FULL_HEIGHT;
  }
}

int All_HField_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* field = static_cast<HField*>(object);
  Stats[Ray_HField_Tests]++;
  HField_Walk w;
  w.field = field;
  w.data = field->data;
  w.world = ray;
  w.stack = stack;
  // Smoothed normals are blended when asked for, so the triangle's own normal is not worth
  // keeping.
  w.cache = !(field->Flags & SMOOTHED_FLAG);
  w.every_cell = (field->Type & CHILD_OBJECT) != 0;
  // The local ray carries no interiors: only the box test reads it.
  Ray local;
  Inverse_Transform_Point(local.Origin, ray->Origin, field->Trans);
  Inverse_Transform_Direction(local.Direction, ray->Direction, field->Trans);
  w.O = local.Origin;
  w.D = local.Direction;

  Stats[Ray_HField_Box_Tests]++;
  double entry, exit;
  int side1, side2;
  if (!Intersect_Box(&local, field->container, &entry, &exit, &side1, &side2)) return 0;
  Stats[Ray_HField_Box_Tests_Succeeded]++;
  // The cached normals belong to the latest ray that met the container; older ones are dropped
  // here.
  w.data->cache_count = 0;
  // A ray starting inside the container begins its search at EPSILON; if the exit is no further,
  // the container lies behind it.
  if (entry < EPSILON) {
    entry = EPSILON;
    if (exit < EPSILON) return 0;
  }
  w.entry = entry;
  w.exit = exit;
  Vector S;
  VAddScaled(S, w.O, entry, w.D);
  if (!std::isfinite(S[X]) || !std::isfinite(S[Y]) || !std::isfinite(S[Z])) return 0;
  if (!HField_Block_Traversal(w, S)) return 0;
  Stats[Ray_HField_Tests_Succeeded]++;
  return 1;
}

int Inside_HField(const Vector& point, SceneObject* object) {
  auto* field = static_cast<HField*>(object);
  const int outside = (field->Flags & INVERTED_FLAG) != 0;
  const Box* box = field->container;
  const HFieldData* d = field->data;
  Vector P;
  Inverse_Transform_Point(P, point, field->Trans);
  // Beside the field or at its top and above is outside. The negated form sends a point that is
  // not a number the same way.
  if (!(P[X] >= 0.0 && P[X] < box->Corner2[X] && P[Z] >= 0.0 && P[Z] < box->Corner2[Z] && P[Y] < box->Corner2[Y]))
    return outside;
  const double floor = box->Corner1[Y];
  // Within the side walls the solid has no lower end: a point below the floor is inside at
  // whatever depth.
  if (P[Y] < floor) return !outside;
  const int x = grid_index(P[X], d->max_x), z = grid_index(P[Z], d->max_z);
  const double fx = P[X] - x, fz = P[Z] - z;
  // Ground below the floor is raised to it, so a water level acts as the surface there.
  auto h = [&](int c, int r) { return std::fmax(static_cast<double>(d->heights[r][c]), floor); };
  double surface;
  // Splits the cell along the same diagonal as the ray test. With heights 10, 20 and 30 at (x, z),
  // (x + 1, z) and (x, z + 1), fx = 0.25 and fz = 0.5 give 10 + 2.5 + 10 = 22.5.
  if (fx + fz < 1.0) {
    const double h00 = h(x, z);
    surface = h00 + fx * (h(x + 1, z) - h00) + fz * (h(x, z + 1) - h00);
  } else {
    const int cx = x + 1, cz = z + 1;  // ceil of P, both fractions being above 0 here
    const double h11 = h(cx, cz);
    surface = h11 + (cx - P[X]) * (h(cx - 1, cz) - h11) + (cz - P[Z]) * (h(cx, cz - 1) - h11);
  }
  return P[Y] < surface ? !outside : outside;
}

void HField_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* field = static_cast<HField*>(object);
  HFieldData* d = field->data;
  Vector P;
  Inverse_Transform_Point(P, hit->IPoint, field->Trans);
  bool cached = false;
  // The match is exact, so rounding in the transform can make it miss; the normal is then worked
  // out from the grid below.
  for (int i = 0; i < d->cache_count; i++)
    if (d->normal_cache[i].x == P[X] && d->normal_cache[i].z == P[Z]) {
      result = d->normal_cache[i].normal;
      cached = true;
      break;
    }
  if (!cached) {
    const int x = grid_index(P[X], d->max_x), z = grid_index(P[Z], d->max_z);
    double fx = P[X] - x, fz = P[Z] - z;
    if (!(field->Flags & SMOOTHED_FLAG) || d->vertex_normals == nullptr) {
      const double h00 = d->heights[z][x], h10 = d->heights[z][x + 1];
      const double h01 = d->heights[z + 1][x], h11 = d->heights[z + 1][x + 1];
      // The same two normals as in the cell test, divided along the same diagonal.
      if (fx + fz <= 1.0) Make_Vector(result, h00 - h10, 1.0, h00 - h01);
      else Make_Vector(result, h01 - h11, 1.0, h10 - h11);
    } else {
      const int mode = field->smooth_mode;
      // Modes 1 and 3 ease the position within the cell, modes 2 and above blend slopes, and mode
      // 0 blends the normals directly.
      if (mode == 1 || mode == 3) {
        fx = hfield_ease(fx);
        fz = hfield_ease(fz);
      }
      const Vector n00 = stored_normal(d, x, z), n10 = stored_normal(d, x + 1, z);
      const Vector n01 = stored_normal(d, x, z + 1), n11 = stored_normal(d, x + 1, z + 1);
      // The weights add up to 1: fx = 0.25 and fz = 0.5 give 0.375, 0.125, 0.375 and 0.125.
      const double w00 = (1 - fx) * (1 - fz), w10 = fx * (1 - fz), w01 = (1 - fx) * fz, w11 = fx * fz;
      if (mode >= 2) {
        // Slope blend: the slopes dy/dx and dy/dz of the corners are interpolated, so a
        // corner's own normal is met exactly at the corner and a flat field stays flat.
        auto p = [](const Vector& n) { return n[X] / n[Y]; };
        auto q = [](const Vector& n) { return n[Z] / n[Y]; };
        Make_Vector(result, w00 * p(n00) + w10 * p(n10) + w01 * p(n01) + w11 * p(n11), 1.0,
                    w00 * q(n00) + w10 * q(n10) + w01 * q(n01) + w11 * q(n11));
      } else {
        for (int k = 0; k < 3; k++) result[k] = w00 * n00[k] + w10 * n10[k] + w01 * n01[k] + w11 * n11[k];
      }
    }
  }
  // Cached or computed, the normal is still in grid space here and not of unit length.
  Transform_Normal(result, result, field->Trans);
  VNormalize(result, result);
}

SceneObject* Copy_HField(SceneObject* object) {
  auto* source = static_cast<HField*>(object);
  HField* copy = MEM_NEW(HField, "height field");
  *copy = *source;
  // Transform and container must be the copy's own, since moving it or changing its water level
  // writes to them. Heights, normals and blocks stay shared through the count.
  copy->Trans = Copy_Transform(source->Trans);
  copy->container = static_cast<Box*>(Copy_Box(source->container));
  copy->data->users++;
  return copy;
}

void Translate_HField(SceneObject* object, const Vector&, const Transform* t) { Transform_HField(object, t); }
void Rotate_HField(SceneObject* object, const Vector&, const Transform* t) { Transform_HField(object, t); }
void Scale_HField(SceneObject* object, const Vector&, const Transform* t) { Transform_HField(object, t); }

void Transform_HField(SceneObject* object, const Transform* t) {
  auto* field = static_cast<HField*>(object);
  Compose_Transform(field->Trans, t);
  // Rebuilt from the container under the whole transform, so a chain of rotations does not swell
  // the box.
  Compute_HField_BBox(field);
}

void Destroy_HField(SceneObject* object) {
  auto* field = static_cast<HField*>(object);
  if (field->Trans != nullptr) MEM_FREE(field->Trans);
  if (field->container != nullptr) Destroy_Box(field->container);
  HFieldData* d = field->data;
  // The shared arrays go with the last field using them; earlier calls free their own transform,
  // container and record.
  if (d != nullptr && --d->users == 0) {
    if (d->heights != nullptr) {
      // max_z + 2 is the number of height rows, set before the rows were allocated.
      for (int r = 0; r < d->max_z + 2; r++)
        if (d->heights[r] != nullptr) MEM_FREE(d->heights[r]);
      MEM_FREE(d->heights);
    }
    if (d->vertex_normals != nullptr) {
      for (int r = 0; r < d->normal_rows; r++)
        if (d->vertex_normals[r] != nullptr) MEM_FREE(d->vertex_normals[r]);
      MEM_FREE(d->vertex_normals);
    }
    if (d->blocks != nullptr) {
      for (int b = 0; b < d->block_rows; b++)
        if (d->blocks[b] != nullptr) MEM_FREE(d->blocks[b]);
      MEM_FREE(d->blocks);
    }
    MEM_FREE(d);
  }
  MEM_FREE(field);
}
