/*
 * Reads two kinds of spline from the token stream and evaluates them. A spline value is parsed
 * into a Spline that passes to the caller, and a stack of pending nodes keeps track of it while
 * its body is still being read. Named splines go onto one of two lists, by dimension, and stay
 * there until the lists are freed. Both of their readers flatten the knots into one array, append
 * a closing knot where needed and hand over to the same solver, which turns the knots into cubic
 * coefficients. An evaluation looks the name up and runs those coefficients, so the definition has
 * to be parsed first.
 */
#include "parser/splines.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/messages.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"

namespace {

// Spline values whose body is being read and that nothing owns yet: a fatal error inside
// the body leaves them to Free_Pending_Splines.  The nodes live on the stack of the readers.
struct PendingSpline {
  Spline* spline;
  PendingSpline* outer;
};
PendingSpline* pending_splines = nullptr;

// Links its node on top of the pending stack for as long as the scope lives. If one body is read
// inside another, the inner spline is at the head and outer leads to the enclosing one.
struct PendingScope {
  PendingSpline node;
  explicit PendingScope(Spline* spline) : node{spline, pending_splines} { pending_splines = &node; }
  // The body is complete: the caller owns the spline from here on.
  void release() { node.spline = nullptr; }
  // Unlinks only when this node is on top. Once Free_Pending_Splines has emptied the stack the
  // head is null, so the test fails and the head stays null.
  ~PendingScope() {
    if (pending_splines == &node) pending_splines = node.outer;
  }
  // The stack holds the address of this object's own node, so a copy would carry a node that was
  // never linked.
  PendingScope(const PendingScope&) = delete;
  PendingScope& operator=(const PendingScope&) = delete;
};

// Each dimension has its own list, so a 1d and a 3d spline may share a name: the duplicate checks
// look in one list only.
NamedSpline* named_splines_1d = nullptr;
NamedSpline* named_splines_3d = nullptr;

void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// Returns 0 for a token that is no kind word. Parse_Spline takes 0 as the end of the kind words,
// Parse_Spline_Call as an error.
int spline_kind_of(int token) {
  switch (token) {
    case LINEAR_SPLINE_TOKEN: return LINEAR_SPLINE;
    case QUADRATIC_SPLINE_TOKEN: return QUADRATIC_SPLINE;
    case CUBIC_SPLINE_TOKEN: return CUBIC_SPLINE;
    default: return 0;
  }
}

// The tokens that may start the parameter of an entry.
bool starts_number() {
  // Tests the token already read, so the caller must call Get_Token first and put the token back
  // before the number is parsed.
  switch (CurrentToken.Token_Id) {
    case FLOAT_FUNCT_TOKEN: case DASH_TOKEN: case LEFT_PAREN_TOKEN: case PLUS_TOKEN:
      return true;
    default:
      return false;
  }
}

// A string expression copied out of its tracked block, which is freed at once.
std::string parse_name() {
  char* text = Parse_String();
  std::string name = text;
  MEM_FREE(text);
  return name;
}

// Names match exactly, letter case included; null means there is no such spline.
NamedSpline* find_named(NamedSpline* list, const std::string& name) {
  for (NamedSpline* s = list; s != nullptr; s = s->next)
    if (std::strcmp(s->name, name.c_str()) == 0) return s;
  return nullptr;
}

void append_named(NamedSpline** list, NamedSpline* spline) {
  while (*list != nullptr) list = &(*list)->next;
  *list = spline;
}

// Moves the head on before each node is freed, which leaves it null at the end, so a second call
// does nothing.
void free_list(NamedSpline** list) {
  while (*list != nullptr) {
    NamedSpline* s = *list;
    *list = s->next;
    if (s->name != nullptr) MEM_FREE(s->name);
    if (s->knots != nullptr) MEM_FREE(s->knots);
    if (s->segments != nullptr) MEM_FREE(s->segments);
    MEM_FREE(s);
  }
}

// A new named spline holding the given knots (parameter and coordinates per knot).
NamedSpline* make_named(const std::string& name, int type, int dimension, const std::vector<double>& knots) {
  auto* s = MEM_NEW(NamedSpline, "spline");
  s->name = Mem_Strdup(name.c_str());
  s->type = type;
  s->dimension = dimension;
  // Each knot takes dimension + 1 numbers: eight numbers are four knots of a 1d spline but two
  // knots of a 3d one.
  s->knot_count = static_cast<int>(knots.size() / static_cast<size_t>(dimension + 1));
  s->segment_count = s->knot_count - 1;
  s->knots = MEM_NEW_ARRAY(double, knots.size(), "Spline Stuff (knots)");
  std::memcpy(s->knots, knots.data(), sizeof(double) * knots.size());
  // Stays null until Compute_Named_Spline fills it in; free_list tests for that.
  s->segments = nullptr;
  s->next = nullptr;
  return s;
}

// Optional `,` between the items of a named spline.
bool skip_comma() {
  Get_Token();
  if (CurrentToken.Token_Id == COMMA_TOKEN) return true;
  Unget_Token();
  return false;
}

bool next_starts_expression() {
  Get_Token();
  // The test reads CurrentToken, so it has to run before the token goes back.
  const bool starts = Token_Starts_Expression();
  Unget_Token();
  return starts;
}

}  // namespace

// ---- spline values ----

Spline* Parse_Spline() {
  Spline* spline = nullptr;
  Get_Token();
  if (CurrentToken.Token_Id == SPLINE_ID_TOKEN && CurrentToken.Data != nullptr) {
    spline = Copy_Spline(static_cast<const Spline*>(CurrentToken.Data));
  } else {
    Unget_Token();
    spline = Create_Spline(LINEAR_SPLINE);
  }
  // Registered before the rest of the body is read, since the reads below can end in a fatal
  // error.
  PendingScope pending(spline);
  // Kind words may repeat and the last one wins. With none, the spline keeps the kind it started
  // with.
  for (;;) {
    Get_Token();
    const int kind = spline_kind_of(CurrentToken.Token_Id);
    if (kind == 0) {
      Unget_Token();
      break;
    }
    spline->Type = kind;
  }
  // Each entry is a parameter and a value, with optional commas. The first token that cannot start
  // a parameter ends the list and is left for the caller, who reads the closing brace.
  for (;;) {
    Get_Token();
    const bool more = starts_number();
    Unget_Token();
    if (!more) break;
    const double t = Parse_Float();
    Skip_Optional_Comma();
    ExpressionValue value = {0, 0, 0, 0, 0};
    // The components beyond the value's own width stay 0.
    Parse_Complete_Expression(value, 1);
    Skip_Optional_Comma();
    Insert_Spline_Entry(spline, t, value);
  }
  if (spline->Number_Of_Entries == 0) Fatal_Error("Spline must have at least one entry.");
  // Has to come after the last check that can fail: from here on the pending node no longer leads
  // to the spline.
  pending.release();
  return spline;
}

void Parse_Spline_Call(const Spline* spline, ExpressionValue out) {
  expect(LEFT_PAREN_TOKEN);
  const double t = Parse_Float();
  // A kind word evaluates a copy of that kind; the entries are only read, so the copy
  // shares them.
  Spline shown = *spline;
  // The comma decides. Without one the token goes back to be read as the closing parenthesis, and
  // the spline is evaluated with its own kind.
  Get_Token();
  if (CurrentToken.Token_Id == COMMA_TOKEN) {
    Get_Token();
    const int kind = spline_kind_of(CurrentToken.Token_Id);
    if (kind == 0) Fatal_Error("linear_spline, quadratic_spline, or cubic_spline expected.");
    shown.Type = kind;
  } else {
    Unget_Token();
  }
  expect(RIGHT_PAREN_TOKEN);
  double value[SPLINE_COMPONENTS];
  Get_Spline_Value(&shown, t, value);
  out[0] = value[0];
  out[1] = value[1];
  out[2] = value[2];
  out[3] = 0.0;
  out[4] = 0.0;
}

// Works from the innermost spline outwards and clears each pointer, then the head, so a second
// call finds nothing left to destroy.
void Free_Pending_Splines() {
  for (PendingSpline* p = pending_splines; p != nullptr; p = p->outer) {
    Destroy_Spline(p->spline);
    p->spline = nullptr;
  }
  pending_splines = nullptr;
}

// ---- named splines ----

void Compute_Named_Spline(NamedSpline* spline, const double* directions) {
  // Finds a slope for every knot by solving a linear system, one coordinate at a time, then writes
  // each segment as the cubic that meets the values and slopes at its two ends. It needs at least
  // two knots with strictly rising parameters, because the widths between them are divisors. The
  // segments are allocated anew without freeing earlier ones, so it runs once per spline.
  const int stride = spline->dimension + 1;
  const int n = spline->knot_count - 1;  // the last knot's index
  const bool closed = spline->type == CLOSED_SPLINE;
  // Unknowns: the slope at every knot; a closed spline's closing knot shares the first one's.
  const int m = closed ? n : n + 1;
  auto t = [&](int j) { return spline->knots[j * stride]; };
  spline->segment_count = n;
  spline->segments = MEM_NEW_ARRAY(double, static_cast<size_t>(n) * spline->dimension * 4, "Spline Stuff ");
  double* lower = MEM_NEW_ARRAY(double, static_cast<size_t>(m), "Spline Stuff (a)");
  double* diagonal = MEM_NEW_ARRAY(double, static_cast<size_t>(m), "Spline Stuff (b)");
  double* upper = MEM_NEW_ARRAY(double, static_cast<size_t>(m), "Spline Stuff (c)");
  double* rhs = MEM_NEW_ARRAY(double, static_cast<size_t>(m), "Spline Stuff (d)");
  // One place longer than the system, so that a closed spline has room for slopes[n], which its
  // last segment reads.
  double* slopes = MEM_NEW_ARRAY(double, static_cast<size_t>(m) + 1, "Spline Stuff (sj's)");
  double* next = MEM_NEW_ARRAY(double, static_cast<size_t>(m), "Spline Stuff (y)");

  for (int c = 0; c < spline->dimension; c++) {
    auto v = [&](int j) { return spline->knots[j * stride + 1 + c]; };
    // The row for a knot between two segments makes the second derivatives of the cubics on both
    // sides agree there. h0 and h1 are the widths before and after the knot, d0 and d1 the mean
    // slopes over them. With both widths 1 it reads k(before) + 4 k(at) + k(after) = 3 (d0 + d1).
    auto inner_row = [&](int row, int before, int at, int after) {
      const double h0 = t(at) - t(before), h1 = t(after) - t(at);
      const double d0 = (v(at) - v(before)) / h0, d1 = (v(after) - v(at)) / h1;
      lower[row] = h1;
      diagonal[row] = 2.0 * (h0 + h1);
      upper[row] = h0;
      rhs[row] = 3.0 * (h1 * d0 + h0 * d1);
    };
    for (int j = 1; j < n; j++) inner_row(j, j - 1, j, j + 1);
    if (closed) {
      // The first knot couples the closing segment (ending at knot n, the first knot's
      // copy) with the first segment.
      const double h0 = t(n) - t(n - 1), h1 = t(1) - t(0);
      const double d0 = (v(n) - v(n - 1)) / h0, d1 = (v(1) - v(0)) / h1;
      lower[0] = h1;
      diagonal[0] = 2.0 * (h0 + h1);
      upper[0] = h0;
      rhs[0] = 3.0 * (h1 * d0 + h0 * d1);
    } else if (spline->type == NATURAL_SPLINE) {
      // Natural ends ask for a second derivative of 0, which comes to 2 k0 + k1 = 3 d at the first
      // knot and the mirrored equation at the last. For knots (0, 0), (1, 1), (2, 0) the three
      // rows give the slopes 1.5, 0 and -1.5.
      const double h = t(1) - t(0), d = (v(1) - v(0)) / h;
      lower[0] = 0.0;
      diagonal[0] = -4.0 / h;
      upper[0] = -2.0 / h;
      rhs[0] = -6.0 * d / h;
      const double hn = t(n) - t(n - 1), dn = (v(n) - v(n - 1)) / hn;
      lower[n] = 2.0 / hn;
      diagonal[n] = 4.0 / hn;
      upper[n] = 0.0;
      rhs[n] = 6.0 * dn / hn;
    } else {
      // Directed ends fix the slope outright: with no neighbours in the row, the first sweep
      // already yields the given direction.
      lower[0] = upper[0] = 0.0;
      diagonal[0] = 1.0;
      rhs[0] = directions[2 * c];
      lower[n] = upper[n] = 0.0;
      diagonal[n] = 1.0;
      rhs[n] = directions[2 * c + 1];
    }
    // Jacobi sweeps from zero slopes: the bound is the largest slope after the first sweep
    // and halves with every further one (the rows are diagonally dominant by a factor of 2).
    for (int j = 0; j < m; j++) slopes[j] = 0.0;
    // A negative bound means that no sweep has been made yet. From a first bound of 1, thirty
    // halvings bring it to about 9.3e-10, so the loop ends after 31 sweeps.
    double bound = -1.0;
    for (;;) {
      for (int j = 0; j < m; j++) {
        // The indices wrap around for a closed spline, where the last unknown is next to the
        // first. For the other types the wrapped neighbours are multiplied by lower[0] and
        // upper[n], which are 0.
        const double left = slopes[(j - 1 + m) % m], right = slopes[(j + 1) % m];
        next[j] = (rhs[j] - lower[j] * left - upper[j] * right) / diagonal[j];
      }
      std::memcpy(slopes, next, sizeof(double) * static_cast<size_t>(m));
      if (bound < 0.0) {
        bound = 0.0;
        for (int j = 0; j < m; j++) bound = std::fmax(bound, std::fabs(slopes[j]));
      } else {
        bound *= 0.5;
      }
      // A bound that is not finite never shrinks: the slopes are what they are.
      if (!(bound > 1e-9) || !std::isfinite(bound)) break;
    }
    if (closed) slopes[n] = slopes[0];

    for (int j = 0; j < n; j++) {
      const double x0 = t(j), h = t(j + 1) - t(j);
      const double k0 = slopes[j], k1 = slopes[j + 1];
      // The mean slope of the segment. With the knots 0, 1, 0 from the natural case, segment 0 has
      // g = 1, hh = -0.5 and e = -0.5, so c2 = 0 and c3 = -0.5. That is 1.5 t - 0.5 t^3, which
      // reaches 1 at t = 1 with slope 0.
      const double g = (v(j + 1) - v(j)) / h;
      const double hh = (g - k0) / h;
      const double e = (k0 + k1 - 2.0 * g) / (h * h);
      // v + k s + H s^2 + E s^2 (s - h) with s = t - x0, expanded in the absolute parameter.
      const double c0 = v(j), c1 = k0, c2 = hh - e * h, c3 = e;
      // Ordered by segment, then coordinate, four numbers each: segment 2, coordinate 1 of a 3d
      // spline starts at (2 * 3 + 1) * 4 = 28.
      double* seg = &spline->segments[(static_cast<size_t>(j) * spline->dimension + c) * 4];
      seg[0] = c0 - c1 * x0 + c2 * x0 * x0 - c3 * x0 * x0 * x0;
      seg[1] = c1 - 2.0 * c2 * x0 + 3.0 * c3 * x0 * x0;
      seg[2] = c2 - 3.0 * c3 * x0;
      seg[3] = c3;
    }
  }
  MEM_FREE(next);
  MEM_FREE(slopes);
  MEM_FREE(rhs);
  MEM_FREE(upper);
  MEM_FREE(diagonal);
  MEM_FREE(lower);
}

// Picks the segment that holds t and evaluates its cubic for each coordinate. Outside the knots
// the types differ: a natural spline goes on straight, a closed one wraps around, and a directed
// one runs on along the cubic of its first or last segment.
void Evaluate_Named_Spline(const NamedSpline* spline, double t, double* out) {
  const int stride = spline->dimension + 1;
  const int n = spline->segment_count;
  const double first = spline->knots[0], last = spline->knots[n * stride];
  auto cubic = [&](int segment, int c, double x) {
    const double* s = &spline->segments[(static_cast<size_t>(segment) * spline->dimension + c) * 4];
    return ((s[3] * x + s[2]) * x + s[1]) * x + s[0];
  };
  auto slope = [&](int segment, int c, double x) {
    const double* s = &spline->segments[(static_cast<size_t>(segment) * spline->dimension + c) * 4];
    return (3.0 * s[3] * x + 2.0 * s[2]) * x + s[1];
  };
  if (spline->type == NATURAL_SPLINE && (t < first || t > last)) {
    // Beyond the ends a natural spline goes on straight along its end slope.
    const bool below = t < first;
    const int segment = below ? 0 : n - 1;
    const double at = below ? first : last;
    const int knot = below ? 0 : n;
    for (int c = 0; c < spline->dimension; c++)
      out[c] = spline->knots[knot * stride + 1 + c] + slope(segment, c, at) * (t - at);
    return;
  }
  if (spline->type == CLOSED_SPLINE && (t < first || t > last)) {
    const double period = last - first;
    // fmod keeps the sign of its first argument, hence the extra period afterwards. With knots
    // from 1 to 4, t = 9 becomes 1 + 2 = 3, while t = -1 gives 1 - 2 = -1 and then 2.
    t = first + std::fmod(t - first, period);
    if (t < first) t += period;
  }
  // The first segment whose end reaches t is taken, so a t on an inner knot belongs to the segment
  // ending there. A t past the last knot keeps this default.
  int segment = n - 1;
  for (int j = 0; j < n; j++) {
    if (spline->knots[(j + 1) * stride] >= t) {
      segment = j;
      break;
    }
  }
  for (int c = 0; c < spline->dimension; c++) out[c] = cubic(segment, c, t);
}

// Reads the name, the type words and then pairs of parameter and value. The checks come before the
// spline is built, so a body with an error adds nothing to the list.
void Parse_Named_Spline() {
  Expect_Open_Brace();
  const std::string name = parse_name();
  if (find_named(named_splines_1d, name) != nullptr) Fatal_Error("Spline named %s does already exist.", name.c_str());
  int type = NATURAL_SPLINE;
  double closing = 0.0;
  double directions[2] = {0.0, 0.0};
  // The last type word wins. The first other token ends them and goes back as the start of the
  // knots.
  for (;;) {
    skip_comma();
    Get_Token();
    if (CurrentToken.Token_Id == NATURAL_TOKEN) {
      type = NATURAL_SPLINE;
    } else if (CurrentToken.Token_Id == CLOSED_TOKEN) {
      expect(EQUALS_TOKEN);
      closing = Parse_Float();
      type = CLOSED_SPLINE;
    } else if (CurrentToken.Token_Id == START_END_DIRECTION_TOKEN) {
      expect(EQUALS_TOKEN);
      directions[0] = Parse_Float();
      expect(COMMA_TOKEN);
      directions[1] = Parse_Float();
      type = DIRECTED_SPLINE;
    } else {
      Unget_Token();
      break;
    }
  }
  std::vector<double> knots;
  while (next_starts_expression()) {
    UV_Vector knot;
    Parse_Vector2D(knot);
    // The list is flat, so size() - 2 is the previous parameter. Equal parameters are refused too,
    // as they would give the solver a width of 0.
    if (!knots.empty() && !(knot[0] > knots[knots.size() - 2])) Fatal_Error("Knot values have to be sorted in ascending way.");
    knots.push_back(knot[0]);
    knots.push_back(knot[1]);
    skip_comma();
  }
  if (knots.size() < 4) Fatal_Error("At least two knots per spline.");
  if (type == CLOSED_SPLINE) {
    if (!(closing > knots[knots.size() - 2])) Fatal_Error("Last knot of closed spline must be the biggest.");
    // The closing knot returns to the first value.
    const double first_value = knots[1];
    // Knots (0, 5) and (1, 7) with a closing value of 2 become 0, 5, 1, 7, 2, 5: three knots and
    // two segments.
    knots.push_back(closing);
    knots.push_back(first_value);
  }
  Expect_Close_Brace();
  NamedSpline* spline = make_named(name, type, 1, knots);
  // Put on the list first, so that the spline has an owner while the solver allocates.
  append_named(&named_splines_1d, spline);
  Compute_Named_Spline(spline, directions);
}

// Works like the 1d reader, except that the points carry no parameters: these are derived from the
// distances between the points, so a closed spline needs no closing value either.
void Parse_Named_3D_Spline() {
  Expect_Open_Brace();
  const std::string name = parse_name();
  if (find_named(named_splines_3d, name) != nullptr) Fatal_Error("Spline named %s does already exist.", name.c_str());
  int type = NATURAL_SPLINE;
  Vector start_direction{0, 0, 0}, end_direction{0, 0, 0};
  for (;;) {
    skip_comma();
    Get_Token();
    if (CurrentToken.Token_Id == NATURAL_TOKEN) {
      type = NATURAL_SPLINE;
    } else if (CurrentToken.Token_Id == CLOSED_TOKEN) {
      type = CLOSED_SPLINE;
    } else if (CurrentToken.Token_Id == START_END_DIRECTION_TOKEN) {
      expect(EQUALS_TOKEN);
      Parse_Vector(start_direction);
      expect(COMMA_TOKEN);
      Parse_Vector(end_direction);
      type = DIRECTED_SPLINE;
    } else {
      Unget_Token();
      break;
    }
  }
  std::vector<Vector> points;
  while (next_starts_expression()) {
    Vector p;
    Parse_Vector(p);
    points.push_back(p);
    skip_comma();
  }
  if (points.size() < 2) Fatal_Error("At least two knots per spline.");
  Expect_Close_Brace();
  // Appended before the chords are measured, so the closing side counts as well. A body that
  // already repeats its first point at the end gets a side of length 0 and is refused below.
  if (type == CLOSED_SPLINE) points.push_back(points.front());
  // Parameters by chord length, from 0 at the first point to 1 at the last.
  std::vector<double> chords(points.size(), 0.0);
  double total = 0.0;
  for (size_t j = 1; j < points.size(); j++) {
    Vector d;
    VSub(d, points[j], points[j - 1]);
    chords[j] = VLength(d);
    // A side of length 0 gives two knots the same parameter: no cubic joins them.
    if (!(chords[j] > 0.0)) Fatal_Error("Successive knots of a 3d spline must differ.");
    total += chords[j];
  }
  std::vector<double> knots;
  double parameter = 0.0;
  for (size_t j = 0; j < points.size(); j++) {
    // Each parameter adds the share of the side just passed: sides of 3 and 1 give 0, 0.75 and 1.
    // The last is set outright, so rounding in the sum cannot shift the end.
    if (j > 0) parameter = j + 1 == points.size() ? 1.0 : parameter + chords[j] / total;
    knots.push_back(parameter);
    for (int c = 0; c < 3; c++) knots.push_back(points[j][c]);
  }
  NamedSpline* spline = make_named(name, type, 3, knots);
  append_named(&named_splines_3d, spline);
  // Start and end slope for each coordinate in turn, as the solver reads them. They are rates over
  // the 0 to 1 parameter, not over distance.
  const double directions[6] = {start_direction[X], end_direction[X], start_direction[Y],
                                end_direction[Y],   start_direction[Z], end_direction[Z]};
  Compute_Named_Spline(spline, directions);
}

// Resets only the heads, so nodes still on the lists must have been freed before.
void Init_Named_Splines() {
  named_splines_1d = nullptr;
  named_splines_3d = nullptr;
}

void Free_Named_Splines() {
  free_list(&named_splines_1d);
  free_list(&named_splines_3d);
}

double Parse_Eval_Spline() {
  expect(LEFT_PAREN_TOKEN);
  const std::string name = parse_name();
  expect(COMMA_TOKEN);
  const double t = Parse_Float();
  expect(RIGHT_PAREN_TOKEN);
  // Looked up once the whole call is read. The evaluation uses the pointer unchecked, so it relies
  // on Fatal_Error not coming back.
  const NamedSpline* spline = find_named(named_splines_1d, name);
  if (spline == nullptr) Fatal_Error("Spline named %s does no exist.", name.c_str());
  double value = 0.0;
  Evaluate_Named_Spline(spline, t, &value);
  return value;
}

void Parse_Eval_3D_Spline(Vector& out) {
  expect(LEFT_PAREN_TOKEN);
  const std::string name = parse_name();
  expect(COMMA_TOKEN);
  const double t = Parse_Float();
  expect(RIGHT_PAREN_TOKEN);
  const NamedSpline* spline = find_named(named_splines_3d, name);
  if (spline == nullptr) Fatal_Error("Spline named %s does no exist.", name.c_str());
  double value[3];
  Evaluate_Named_Spline(spline, t, value);
  Make_Vector(out, value[0], value[1], value[2]);
}
