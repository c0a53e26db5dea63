#pragma once
// Spline values: a list of parameter-ordered entries of up to five components, evaluated by
// linear interpolation or by a blend of two parabolas.  Patterns and post-processing evaluate
// them while tracing, so nothing here depends on the scene parser.

constexpr int SPLINE_COMPONENTS = 5;

enum SplineKind { LINEAR_SPLINE = 1, QUADRATIC_SPLINE = 2, CUBIC_SPLINE = 3 };

struct SplineEntry {
  double par;                      // the parameter
  double vec[SPLINE_COMPONENTS];   // the value
};

struct Spline {
  // A 32-bit count: a spline built in a loop may hold far more than a 16-bit count allows.
  int Number_Of_Entries;
  int Type;  // SplineKind
  SplineEntry* SplineEntries;  // null when there are none
  int Capacity;                // entries allocated
};

Spline* Create_Spline(int kind);
Spline* Copy_Spline(const Spline* spline);
// Frees the entries and the record; null is ignored.
void Destroy_Spline(Spline* spline);
// 0 when there are no entries or t is not above the first parameter; the entry count when t
// is at least the last parameter; otherwise the smallest index i >= 1 whose parameter is not
// below t.
int find_spline_segment(const Spline* spline, double t);
// Inserts in parameter order: an equal parameter goes before the existing entry, except that
// one equal to the last parameter goes after it.
void Insert_Spline_Entry(Spline* spline, double t, const double value[SPLINE_COMPONENTS]);
// Evaluates at t into out (five components); returns component 0.  Allocates nothing.
double Get_Spline_Value(const Spline* spline, double t, double out[SPLINE_COMPONENTS]);
