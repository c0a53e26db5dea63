#include "core/spline.h"

#include <cstring>

#include "core/memory.h"

namespace {

void copy_value(double out[SPLINE_COMPONENTS], const double in[SPLINE_COMPONENTS]) {
  for (int k = 0; k < SPLINE_COMPONENTS; k++) out[k] = in[k];
}

// The coefficients A, B, C of the parabola A t^2 + B t + C through three points with distinct
// parameters.
void parabola(double x0, double y0, double x1, double y1, double x2, double y2, double* a, double* b,
              double* c) {
  const double denominator = (x0 - x1) * (x0 - x2) * (x1 - x2);
  *a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / denominator;
  *b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / denominator;
  *c = (x1 * x2 * (x1 - x2) * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / denominator;
}

}  // namespace

Spline* Create_Spline(int kind) {
  auto* spline = MEM_NEW(Spline, "spline");
  spline->Number_Of_Entries = 0;
  spline->Type = kind;
  spline->SplineEntries = nullptr;
  spline->Capacity = 0;
  return spline;
}

Spline* Copy_Spline(const Spline* spline) {
  if (spline == nullptr) return nullptr;
  Spline* copy = Create_Spline(spline->Type);
  if (spline->Number_Of_Entries > 0) {
    copy->SplineEntries = MEM_NEW_ARRAY(SplineEntry, static_cast<size_t>(spline->Number_Of_Entries), "spline entry");
    std::memcpy(copy->SplineEntries, spline->SplineEntries,
                sizeof(SplineEntry) * static_cast<size_t>(spline->Number_Of_Entries));
    copy->Number_Of_Entries = spline->Number_Of_Entries;
    copy->Capacity = spline->Number_Of_Entries;
  }
  return copy;
}

void Destroy_Spline(Spline* spline) {
  if (spline == nullptr) return;
  if (spline->SplineEntries != nullptr) MEM_FREE(spline->SplineEntries);
  MEM_FREE(spline);
}

int find_spline_segment(const Spline* spline, double t) {
  const int n = spline->Number_Of_Entries;
  if (n == 0) return 0;
  const SplineEntry* e = spline->SplineEntries;
  if (!(t > e[0].par)) return 0;
  if (t >= e[n - 1].par) return n;
  // Binary search for the smallest index whose parameter is not below t.
  int low = 1, high = n - 1;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (e[mid].par >= t) high = mid;
    else low = mid + 1;
  }
  return low;
}

void Insert_Spline_Entry(Spline* spline, double t, const double value[SPLINE_COMPONENTS]) {
  const int n = spline->Number_Of_Entries;
  if (n == spline->Capacity) {
    // Growing by doubling keeps a spline built entry by entry in a loop linear.
    const int capacity = spline->Capacity == 0 ? 8 : spline->Capacity * 2;
    spline->SplineEntries = static_cast<SplineEntry*>(
        MEM_REALLOC(spline->SplineEntries, sizeof(SplineEntry) * static_cast<size_t>(capacity), "spline entry"));
    spline->Capacity = capacity;
  }
  const int i = find_spline_segment(spline, t);
  SplineEntry* e = spline->SplineEntries;
  if (i < n) std::memmove(&e[i + 1], &e[i], sizeof(SplineEntry) * static_cast<size_t>(n - i));
  e[i].par = t;
  copy_value(e[i].vec, value);
  spline->Number_Of_Entries = n + 1;
}

double Get_Spline_Value(const Spline* spline, double t, double out[SPLINE_COMPONENTS]) {
  const int n = spline->Number_Of_Entries;
  const SplineEntry* e = spline->SplineEntries;
  if (n == 0) {
    for (int k = 0; k < SPLINE_COMPONENTS; k++) out[k] = 0.0;
    return 0.0;
  }
  if (n == 1) {
    copy_value(out, e[0].vec);
    return out[0];
  }
  const int i = find_spline_segment(spline, t);
  if (i == 0) {
    copy_value(out, e[0].vec);
    return out[0];
  }
  if (i == n) {
    copy_value(out, e[n - 1].vec);
    return out[0];
  }
  // The segment from entry i - 1 to entry i; t lies above the first parameter and not above
  // the second, so the two parameters differ.
  const double t0 = e[i - 1].par, t1 = e[i].par;
  const double fraction = (t - t0) / (t1 - t0);
  // Parabolas need three distinct parameters: where a neighbour repeats a parameter the
  // segment is interpolated linearly instead of dividing by zero.
  const bool blended = spline->Type != LINEAR_SPLINE && i > 1 && i < n - 1 && e[i - 2].par != t0 &&
                       e[i + 1].par != t1;
  if (!blended) {
    for (int k = 0; k < SPLINE_COMPONENTS; k++) out[k] = e[i - 1].vec[k] + (e[i].vec[k] - e[i - 1].vec[k]) * fraction;
    return out[0];
  }
  for (int k = 0; k < SPLINE_COMPONENTS; k++) {
    double a1, b1, c1, a2, b2, c2;
    parabola(e[i - 2].par, e[i - 2].vec[k], t0, e[i - 1].vec[k], t1, e[i].vec[k], &a1, &b1, &c1);
    parabola(t0, e[i - 1].vec[k], t1, e[i].vec[k], e[i + 1].par, e[i + 1].vec[k], &a2, &b2, &c2);
    const double p1 = (a1 * t + b1) * t + c1;
    const double p2 = (a2 * t + b2) * t + c2;
    out[k] = p1 + (p2 - p1) * fraction;
  }
  return out[0];
}
