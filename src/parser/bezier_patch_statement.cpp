/*
 * Reads a rational Bezier patch and the trimming shapes that cut it. The patch is read in a fixed
 * order, namely its size, options, points, trims and object modifiers, because the size and the
 * rational option decide how the points are stored and read. A trimming shape written out in full
 * gathers in growing lists, since its totals are known only at the end, and is then copied into a
 * shape of exactly that size. A declared shape is shared instead, or copied once it is changed.
 * Counts and types are read as doubles, truncated and tested before they become integers.
 */
#include "parser/bezier_patch_statement.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "core/messages.h"
#include "parser/expressions.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shapes/rational_bezier.h"
#include "shapes/trim_shape.h"

namespace {

// A trim type: 0 or 1.
uint8_t parse_trim_type() {
  // Truncation comes first, so 1.9 is taken as 1 and -0.5 as 0. NaN differs from both values and
  // is refused.
  const double n = std::trunc(Parse_Float());
  if (n != 0.0 && n != 1.0) Fatal_Error("Wrong trim type");
  return static_cast<uint8_t>(n);
}

// The points, weights and segment bytes of a shape being read.
struct TrimLists {
  // u and v grow together, one entry per point, and types has one byte per segment. Weights are
  // stored only for rational segments, so their index does not follow the point index.
  std::vector<double> u, v, weights;
  std::vector<uint8_t> types;
  bool empty() const { return u.empty(); }
  int count() const { return static_cast<int>(u.size()); }
  void add(double pu, double pv) {
    u.push_back(pu);
    v.push_back(pv);
  }
};

// rotate, scale or translate on the points so far; false for any other token.
bool parse_trim_motion(double* u, double* v, int count) {
  switch (CurrentToken.Token_Id) {
    case ROTATE_TOKEN: Rotate_Trim_Points(Parse_Float(), u, v, count); return true;
    case SCALE_TOKEN: {
      UV_Vector s;
      Parse_UV_Vector(s);
      Scale_Trim_Points(s.v, u, v, count);
      return true;
    }
    case TRANSLATE_TOKEN: {
      UV_Vector s;
      Parse_UV_Vector(s);
      Translate_Trim_Points(s.v, u, v, count);
      return true;
    }
    default: return false;
  }
}

// A declared shape with optional changes; the first change makes a private copy.
TrimShape* parse_declared_trim(TrimShape* declared) {
  TrimShape* own = nullptr;
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id != ROTATE_TOKEN && id != SCALE_TOKEN && id != TRANSLATE_TOKEN && id != TYPE_TOKEN) {
      Unget_Token();
      break;
    }
    // Made once and kept for the later changes, so the declared shape and its other users keep
    // their points and type.
    if (own == nullptr) own = Copy_Trim(declared);
    if (id == TYPE_TOKEN) own->Trim_Type = parse_trim_type();
    else parse_trim_motion(own->U_Values, own->V_Values, own->Point_Count);
  }
  // Without changes the declared shape itself is handed out through Share_Trim. Either way the
  // caller gets a shape it can later give to Release_Trim.
  if (own == nullptr) return Share_Trim(declared);
  Compute_Trim_BBox(own);
  return own;
}

// One point of a segment of n points: first, previous, a uv vector, or for a rational
// segment a vector (u, v, weight).
void parse_segment_point(TrimLists& lists, bool rational, bool first_of_segment, double* u, double* v, double* w) {
  *w = 1.0;
  Get_Token();
  const int id = CurrentToken.Token_Id;
  // Neither word has a meaning before a point exists. Points are stored as they are read, so first
  // works from the second point of the first segment on, while previous is taken only at the start
  // of a segment.
  const bool named = !lists.empty() && (id == FIRST_TOKEN || (id == PREVIOUS_TOKEN && first_of_segment));
  if (named) {
    // The lists hold the points after any motions read so far, so a named point is where it stands
    // now, not where it was written.
    const int k = id == FIRST_TOKEN ? 0 : lists.count() - 1;
    *u = lists.u[k];
    *v = lists.v[k];
    // A named point supplies only u and v, so a rational segment reads the weight separately after
    // the word.
    if (rational) {
      Skip_Optional_Comma();
      *w = Parse_Float();
    }
    return;
  }
  Unget_Token();
  if (rational) {
    Vector p;
    Parse_Vector(p);
    *u = p[X], *v = p[Y], *w = p[Z];
  } else {
    UV_Vector p;
    Parse_UV_Vector(p);
    *u = p[U], *v = p[V];
  }
}

void parse_segment(TrimLists& lists) {
  const double count = std::trunc(Parse_Float());
  // The negated test also refuses NaN, which makes the conversion to int below well defined. A
  // count of 2.9 has already become 2.
  if (!(count >= 2.0 && count <= 4.0)) Fatal_Error("Trimming shape: wrong number of control points");
  const int n = static_cast<int>(count);
  bool rational = false;
  // The rational keyword is looked for only with 3 or 4 points; a two-point segment goes straight
  // to its points.
  if (n >= 3) {
    Get_Token();
    rational = CurrentToken.Token_Id == RATIONAL_TOKEN;
    if (!rational) Unget_Token();
  }
  for (int i = 0; i < n; i++) {
    double u, v, w;
    parse_segment_point(lists, rational, i == 0, &u, &v, &w);
    if (i < n - 1) Skip_Optional_Comma();
    // Stored before the shared start point is skipped below, so a rational segment of 3 points
    // always has 3 weights even when it adds only 2 points.
    if (rational) lists.weights.push_back(w);
    if (i == 0 && !lists.empty()) {
      // Segments share their end points; one that starts elsewhere is joined by a line.
      if (u == lists.u.back() && v == lists.v.back()) continue;
      // With the list ending at <1, 0>, a segment that starts at <1, 1> adds that point and the
      // byte 2 for the joining line, and its own byte follows later. The comparison is exact, so
      // nearly equal points also get a line.
      lists.add(u, v);
      lists.types.push_back(2);
      continue;
    }
    lists.add(u, v);
  }
  // The point count and the rational flag share one byte. It is added after the points, so that
  // the byte of a joining line comes before it.
  lists.types.push_back(static_cast<uint8_t>(n | (rational ? TRIM_RATIONAL : 0)));
}

}  // namespace

TrimShape* Parse_Trimmed_By() {
  Expect_Open_Brace();
  Get_Token();
  // After a declared shape only motions and a type may follow. A segment there ends
  // parse_declared_trim and fails the close brace check.
  if (CurrentToken.Token_Id == TRIMMED_BY_ID_TOKEN && CurrentToken.Data != nullptr) {
    TrimShape* shape = parse_declared_trim(static_cast<TrimShape*>(CurrentToken.Data));
    Expect_Close_Brace();
    return shape;
  }
  uint8_t trim_type = 0;
  // The type is accepted only here, ahead of the segments, and is 0 when left out.
  if (CurrentToken.Token_Id == TYPE_TOKEN) trim_type = parse_trim_type();
  else Unget_Token();

  TrimLists lists;
  for (;;) {
    Get_Token();
    if (parse_trim_motion(lists.u.data(), lists.v.data(), lists.count())) continue;
    if (!Token_Starts_Expression()) {
      Unget_Token();
      break;
    }
    Unget_Token();
    parse_segment(lists);
  }
  // Nothing to close and no inside to keep: refused rather than read from no points.
  if (lists.types.empty()) Fatal_Error("A trimming shape needs at least one segment.");
  // Two lines through <0, 0>, <1, 0> and <1, 1> get a fourth point <0, 0> and a third line. front
  // and back need a point in the lists, which the test above ensures.
  if (lists.u.back() != lists.u.front() || lists.v.back() != lists.v.front()) {
    lists.add(lists.u.front(), lists.v.front());
    lists.types.push_back(2);
  }
  const int segments = static_cast<int>(lists.types.size());
  const int points = lists.count();
  const int weights = static_cast<int>(lists.weights.size());
  TrimShape* shape = Create_Trim(segments, points, weights, "trimmig shape");
  for (int k = 0; k < points; k++) {
    shape->U_Values[k] = lists.u[k];
    shape->V_Values[k] = lists.v[k];
  }
  for (int k = 0; k < weights; k++) shape->Point_Weights[k] = lists.weights[k];
  for (int k = 0; k < segments; k++) shape->Segment_Types[k] = lists.types[k];
  shape->Trim_Type = trim_type;
  Compute_Trim_BBox(shape);
  Expect_Close_Brace();
  return shape;
}

SceneObject* Parse_Bezier_Patch_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  RationalBezierPatch* patch = Create_Rational_Bezier();
  const double columns = std::trunc(Parse_Float());
  Skip_Optional_Comma();
  const double rows = std::trunc(Parse_Float());
  if (!(columns >= 2.0 && columns <= 4.0 && rows >= 2.0 && rows <= 4.0))
    Fatal_Error("Wrong number of control points");
  patch->Columns = static_cast<int>(columns);
  patch->Rows = static_cast<int>(rows);

  bool rational = false;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case RATIONAL_TOKEN: rational = true; break;
      case ACCURACY_TOKEN: {
        // A width of 0 or less is never reached: the clipping would halve without end.
        const double accuracy = Parse_Float();
        // A NaN accuracy fails the comparison and so becomes the minimum too.
        patch->Accuracy = accuracy >= MIN_RATIONAL_BEZIER_ACCURACY ? accuracy : MIN_RATIONAL_BEZIER_ACCURACY;
        break;
      }
      default:
        Unget_Token();
        more = false;
        break;
    }
  }

  Allocate_Rational_Bezier_Points(patch, rational);
  for (int i = 0; i < patch->Rows; i++) {
    for (int j = 0; j < patch->Columns; j++) {
      // Rows are always 4 slots apart, whatever the column count. A patch with 3 columns fills 0,
      // 1, 2, then 4, 5, 6, and this loop leaves slot 3 untouched.
      const int k = 4 * i + j;
      if (rational) {
        double p[4];
        Parse_Vector4_Padded(p);
        patch->X_Values[k] = p[0], patch->Y_Values[k] = p[1], patch->Z_Values[k] = p[2];
        patch->Weights[k] = p[3];
      } else {
        Vector p;
        Parse_Vector(p);
        patch->X_Values[k] = p[X], patch->Y_Values[k] = p[Y], patch->Z_Values[k] = p[Z];
      }
      Skip_Optional_Comma();
    }
  }

  std::vector<TrimShape*> trims;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id != TRIMMED_BY_TOKEN) {
      Unget_Token();
      break;
    }
    TrimShape* shape = Parse_Trimmed_By();
    // Tested after the shape has been read, so the surplus shape is released along with those in
    // the vector, which holds plain pointers and would not release them itself.
    if (static_cast<int>(trims.size()) >= MAX_PATCH_TRIMS) {
      Release_Trim(shape);
      for (TrimShape* t : trims) Release_Trim(t);
      Fatal_Error("To many trims");
    }
    trims.push_back(shape);
  }
  if (!trims.empty()) {
    patch->Trim_Count = static_cast<int>(trims.size());
    patch->Trims = MEM_NEW_ARRAY(TrimShape*, trims.size(), "trimming curves");
    // The vector's references pass to the patch here, so they are not released when the vector
    // goes away.
    for (size_t i = 0; i < trims.size(); i++) patch->Trims[i] = trims[i];
  }
  Compute_Rational_Bezier_BBox(patch);
  Parse_Object_Modifiers(patch);
  return patch;
}
