/*
 * Evaluates the built-in functions and constants of the scene language, those with a float result
 * and those with a vector result. Two dispatchers switch on the function's token id; each case
 * reads its own arguments from the token stream, parentheses included, and computes the value. In
 * a branch that is parsed but not chosen, Evaluation_Suppressed is set: arguments are still
 * consumed to keep the token stream in step, while many domain errors and side effects give way to
 * a result of 0. State that outlasts a call includes the random streams and the chronometer's
 * start.
 */
#include "parser/builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/transform.h"
#include "parser/arrays.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/random_streams.h"
#include "parser/splines.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"
#include "shapes/height_field.h"
#include "shapes/hypercomplex.h"

// In milliseconds of processor time. Until start_chrono sets it, it is 0, so current_chrono then
// counts from the origin of std::clock.
double Chrono_Start = 0.0;

namespace {

void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// Processor time used by the program, not wall time, so waiting hardly moves it. With 1000000
// clocks per second, 2500000 clocks give 2500.
double processor_milliseconds() { return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

// A string argument in parentheses, freed after use.
struct StringArgument {
  char* text;
  // Reads through the closing parenthesis, so the whole argument list is consumed before the
  // function does its work.
  StringArgument() {
    expect(LEFT_PAREN_TOKEN);
    text = Parse_String();
    expect(RIGHT_PAREN_TOKEN);
  }
  // Frees the text on every return path, which means a result must be a value and never a pointer
  // into the text.
  ~StringArgument() { MEM_FREE(text); }
};

// trunc() held to the int range: huge values and NaN stay defined.
int to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(std::trunc(v));
}

// Compares byte by byte and gives -1, 0 or 1. "abc" against "abd" gives -1, and so does "ab"
// against "abc", because the terminating zero is below any other byte.
double parse_strcmp() {
  expect(LEFT_PAREN_TOKEN);
  char* a = Parse_String();
  expect(COMMA_TOKEN);
  char* b = Parse_String();
  expect(RIGHT_PAREN_TOKEN);
  int r = 0;
  // Read as unsigned so that bytes from 128 up sort after ASCII, whatever the sign of char.
  for (const unsigned char *p = reinterpret_cast<unsigned char*>(a), *q = reinterpret_cast<unsigned char*>(b);; p++, q++) {
    if (*p != *q) {
      r = *p < *q ? -1 : 1;
      break;
    }
    // The bytes are equal here, so a zero means both strings ended together.
    if (*p == 0) break;
  }
  MEM_FREE(a);
  MEM_FREE(b);
  return r;
}

double parse_val() {
  StringArgument s;
  double value = 0.0;
  // Only a leading number is needed: "12abc" gives 12. Text that starts with no number gives 0
  // rather than an error.
  if (std::sscanf(s.text, "%lf", &value) != 1) value = 0.0;
  return value;
}

// The test is whether the file can be located and opened for reading, so one that cannot be opened
// counts as missing.
double parse_file_exists() {
  StringArgument s;
  FILE* f = Locate_File(s.text, "rb", "", "", nullptr, 0);
  if (f == nullptr) return 0.0;
  std::fclose(f);
  return 1.0;
}

double parse_rand() {
  const int n = to_int(Parse_Float_Param());
  if (n < 0 || n >= Random_Stream_Count()) {
    // In an unchosen branch, the seed call that should have made the stream made none, so a bad
    // number is no error there.
    if (Evaluation_Suppressed) return 0.0;
    Fatal_Error("Illegal random number generator.");
  }
  // The unchosen branch of a conditional leaves the stream where it is.
  if (Evaluation_Suppressed) return 0.0;
  return random_stream_next(n);
}

// The result is the number of the new stream, which the scene later passes to rand. An unchosen
// branch creates no stream, so the numbering of later ones does not depend on it.
double parse_seed() {
  const int seed = to_int(Parse_Float_Param());
  if (Evaluation_Suppressed) return 0.0;
  return create_random_stream(seed);
}

double inverse_hyperbolic(int id, double v) {
  switch (id) {
    case ATANH_TOKEN: return kmath::atanh(v);
    case ACOSH_TOKEN: return kmath::acosh(v);
    // Stands for asinh, the only other id that Parse_Float_Function sends here.
    default: return kmath::asinh(v);
  }
}

void expect_comma() {
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Expected_Token_Error(COMMA_TOKEN);
}

// vtransform and vinv_transform: a point, then transformations composed in the order
// written, up to the closing parenthesis.
void parse_vtransform(bool inverse, Vector& out) {
  expect(LEFT_PAREN_TOKEN);
  Vector point;
  Parse_Vector(point);
  expect_comma();
  Transform* total = Create_Transform();
  Transform step;
  for (;;) {
    Get_Token();
    Vector v;
    // Turns false at the first token that is no usable transformation. That token is not pushed
    // back: it stays current, and the test after the loop requires it to be the closing
    // parenthesis.
    bool composed = true;
    switch (CurrentToken.Token_Id) {
      case ROTATE_TOKEN:
        Parse_Vector(v);
        Rotation_Transform(&step, v);
        break;
      case SCALE_TOKEN:
        Parse_Scale_Vector(v);
        Scaling_Transform(&step, v);
        break;
      case TRANSLATE_TOKEN:
        Parse_Vector(v);
        Translation_Transform(&step, v);
        break;
      case MATRIX_TOKEN: {
        Matrix m;
        Parse_Matrix_12(m);
        Matrix_To_Transform(&step, m);
        break;
      }
      case TRANSFORM_ID_TOKEN:
        // An identifier without a transform ends the loop and then fails the parenthesis test.
        if (CurrentToken.Data == nullptr) {
          composed = false;
          break;
        }
        // Copied and not freed, since the record belongs to the declaration. The block parsed in
        // the next case is this function's own and is freed.
        step = *static_cast<Transform*>(CurrentToken.Data);
        break;
      case TRANSFORM_TOKEN: {
        Transform* block = Parse_Transform_Ref();
        step = *block;
        MEM_FREE(block);
        break;
      }
      default:
        composed = false;
        break;
    }
    if (!composed) break;
    Compose_Transform(total, &step);
  }
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) {
    // Freed before the error is raised, as control is not expected to come back.
    MEM_FREE(total);
    Expected_Token_Error(RIGHT_PAREN_TOKEN);
  }
  // With scale <2,2,2> then translate <0,3,0>, the point <1,0,0> goes to <2,0,0> and on to
  // <2,3,0>. The inverse takes <2,3,0> back to <1,0,0>.
  if (inverse) Inverse_Transform_Point(out, point, total);
  else Transform_Point(out, point, total);
  MEM_FREE(total);
}

// The object of an object identifier, the one argument kind that trace and the extents take.
SceneObject* parse_object_identifier() {
  Get_Token();
  if (CurrentToken.Token_Id != OBJECT_ID_TOKEN || CurrentToken.Data == nullptr) Fatal_Error("Object Identifier Expected.");
  // The declared object itself, not a copy; the callers must not free it.
  return static_cast<SceneObject*>(CurrentToken.Data);
}

// hf_height_at(u, v, field): the grid height nearest below (u, v) of the unit square, as a
// fraction of the full height.
double parse_hf_height_at() {
  expect(LEFT_PAREN_TOKEN);
  const double u = Parse_Float();
  expect_comma();
  const double v = Parse_Float();
  expect_comma();
  // The result is null for an object that is no height field, but that is reported only after the
  // closing parenthesis and only in a chosen branch.
  HField* field = As_HField(parse_object_identifier());
  expect(RIGHT_PAREN_TOKEN);
  if (Evaluation_Suppressed) return 0.0;
  if (field == nullptr) Fatal_Error("hf_height_at needs a height field object.\n");
  // Written so that a value that is no number is refused too.
  if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) Fatal_Error("Height-field index out of bounds [0 1].\n");
  const HFieldData* d = field->data;
  // Truncation picks the grid line at or below the point. With max_x = 99, u = 0.5 gives column 50
  // and u = 1 gives column 100, so the grid must hold max_x + 2 columns, and likewise max_z + 2
  // rows.
  const int row = static_cast<int>(v * (d->max_z + 1)), column = static_cast<int>(u * (d->max_x + 1));
  // Heights are stored on a scale of 65536: 32768 gives 0.5.
  return d->heights[row][column] / 65536.0;
}

void optional_comma() {
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
}

// trace: the nearest hit of a ray with an object, and optionally the surface normal there
// into a vector identifier; a miss gives <0,0,0> for both.
void parse_trace(Vector& out) {
  expect(LEFT_PAREN_TOKEN);
  SceneObject* object = parse_object_identifier();
  optional_comma();
  Vector start, direction;
  Parse_Vector(start);
  optional_comma();
  Parse_Vector(direction);
  optional_comma();
  Vector normal;
  // Both results start at zero, so a miss and an unchosen branch need no handling of their own.
  Make_Vector(out, 0, 0, 0);
  Make_Vector(normal, 0, 0, 0);
  // The unchosen branch of a conditional traces nothing and stores nothing.
  if (!Evaluation_Suppressed) {
    const double length = VLength(direction);
    // A zero (or non-finite) direction names no ray; dividing by it would trace NaNs.
    if (!(length > 0.0) || !std::isfinite(length)) Fatal_Error("trace() direction vector has zero length.");
    Ray ray;
    ray.Origin = start;
    // Scaled to unit length, so the length of the written direction has no effect on the hit:
    // <0,0,5> traces like <0,0,1>.
    VScale(ray.Direction, direction, 1.0 / length);
    // The ray is put together by hand here, so its interior state has to be reset before it is
    // traced.
    Reset_Ray_Interiors(&ray);
    Intersection hit;
    if (Intersect_Object(&hit, object, &ray)) {
      out = hit.IPoint;
      // The hit names the primitive that was struck; compound records have no normal.
      SceneObject* struck = hit.Object != nullptr ? hit.Object : object;
      // Some kinds of object have no normal function; the normal then stays <0,0,0> although there
      // was a hit.
      if (struck->Methods->Normal != nullptr) struck->Methods->Normal(normal, struck, &hit);
    }
  }
  Get_Token();
  // A vector identifier arrives as a vector function token whose Function_Id tells it apart. Its
  // Data points at the variable's value, so the normal is written straight into the scene's
  // variable.
  if (CurrentToken.Token_Id == VECTOR_FUNCT_TOKEN && CurrentToken.Function_Id == VECTOR_ID_TOKEN) {
    // The start and direction were copied earlier, so the scene may pass one of those same
    // variables here.
    if (!Evaluation_Suppressed) *static_cast<Vector*>(CurrentToken.Data) = normal;
  } else {
    Unget_Token();
  }
  expect(RIGHT_PAREN_TOKEN);
}

// min_extent and max_extent: a corner of the object's bounding box.
void parse_extent(bool upper, Vector& out) {
  expect(LEFT_PAREN_TOKEN);
  const BBox& box = parse_object_identifier()->BBox;
  expect(RIGHT_PAREN_TOKEN);
  for (int i = X; i <= Z; i++) {
    out[i] = box.Lower_Left[i];
    // The box stores a corner and side lengths, not two corners: a lower x of -1 with length 2
    // gives an upper x of 1.
    if (upper) out[i] += box.Lengths[i];
  }
}

void parse_vturbulence(Vector& out) {
  expect(LEFT_PAREN_TOKEN);
  TurbulenceParams turb;
  turb.lambda = static_cast<float>(Parse_Float());
  expect_comma();
  turb.omega = static_cast<float>(Parse_Float());
  expect_comma();
  int octaves = to_int(Parse_Float());
  // Octaves are held to 1 through 10: 0 becomes 1 and 25 becomes 10. NaN becomes 0 in to_int and
  // so ends as 1.
  if (octaves < 1) octaves = 1;
  if (octaves > 10) octaves = 10;
  turb.octaves = octaves;
  expect_comma();
  Vector point;
  Parse_Vector(point);
  expect(RIGHT_PAREN_TOKEN);
  Vector_Turbulence(out, point, turb);
}


// The complex function of a one-argument c-function word.
Complex_Function complex_function_of(int id) {
  switch (id) {
    case CSQRT_TOKEN: return Complex_Sqrt;
    case CEXP_TOKEN: return Complex_Exp;
    case CLOG_TOKEN: return Complex_Log;
    case CSIN_TOKEN: return Complex_Sin;
    case CCOS_TOKEN: return Complex_Cos;
    case CTAN_TOKEN: return Complex_Tan;
    case CSINH_TOKEN: return Complex_Sinh;
    case CCOSH_TOKEN: return Complex_Cosh;
    case CTANH_TOKEN: return Complex_Tanh;
    case CASIN_TOKEN: return Complex_ASin;
    case CACOS_TOKEN: return Complex_ACos;
    case CATAN_TOKEN: return Complex_ATan;
    case CASINH_TOKEN: return Complex_ASinh;
    case CACOSH_TOKEN: return Complex_ACosh;
    // Stands for catanh. A new one-argument complex function needs an entry here and in the case
    // list of Parse_Vector_Function; without the entry here it would be computed as atanh.
    default: return Complex_ATanh;
  }
}

}  // namespace

// The id is the function's token, already read; the case reads whatever follows it. Constants such
// as pi and clock read nothing. Where a domain check fails in an unchosen branch the result is 0,
// so a scene can guard a call with a condition.
double Parse_Float_Function(int id) {
  double a, b;
  switch (id) {
    case ABS_TOKEN: return std::fabs(Parse_Float_Param());
    case ATAN2_TOKEN:
      Parse_Float_Param2(&a, &b);
      // Both arguments within 1e-10 of zero name no direction. One of them may be zero: atan2(0,
      // 1) gives 0.
      if (std::fabs(a) < 1e-10 && std::fabs(b) < 1e-10) {
        if (Evaluation_Suppressed) return 0.0;
        Fatal_Error("Domain error in atan2\n");
      }
      return kmath::atan2(a, b);
    case CEIL_TOKEN: return std::ceil(Parse_Float_Param());
    case CLOCK_TOKEN: return Options.Clock;
    case CLOCK_ON_TOKEN:
      Check_Unofficial_Version(60);
      return Options.Animation ? 1.0 : 0.0;
    case FRAME_NUMBER_TOKEN: return Options.Frame_Number;
    case INITIAL_FRAME_TOKEN: return Options.Initial_Frame;
    case FINAL_FRAME_TOKEN: return Options.Final_Frame;
    case INITIAL_CLOCK_TOKEN: return Options.Initial_Clock;
    case FINAL_CLOCK_TOKEN: return Options.Final_Clock;
    case IMAGE_WIDTH_TOKEN: return Frame.screen_width;
    case IMAGE_HEIGHT_TOKEN: return Frame.screen_height;
    // Levels are kept in hundredths, so 60 reads as 0.6 in the scene.
    case UNOFFICIAL_VERSION_TOKEN: return Current_Unofficial_Version() * 0.01;
    case COS_TOKEN: return kmath::cos(Parse_Float_Param());
    case COSH_TOKEN: Check_Unofficial_Version(40); return kmath::cosh(Parse_Float_Param());
    case SINH_TOKEN: Check_Unofficial_Version(40); return kmath::sinh(Parse_Float_Param());
    case TANH_TOKEN: Check_Unofficial_Version(40); return kmath::tanh(Parse_Float_Param());
    // Given the form of their neighbours: one float, edition level 0.40.
    case ATANH_TOKEN: case ACOSH_TOKEN: case ASINH_TOKEN:
      Check_Unofficial_Version(40);
      return inverse_hyperbolic(id, Parse_Float_Param());
    // Complex numbers travel as vectors, with x the real and y the imaginary part. cabs2 is the
    // squared modulus: <3,4,0> gives 25, not 5.
    case CREAL_TOKEN: case CIMAG_TOKEN: case CABS2_TOKEN: {
      Check_Unofficial_Version(40);
      Vector v;
      parse_vector_param(v);
      if (id == CREAL_TOKEN) return v[X];
      if (id == CIMAG_TOKEN) return v[Y];
      return v[X] * v[X] + v[Y] * v[Y];
    }
    // The factor is 180 / pi.
    case DEGREES_TOKEN: return Parse_Float_Param() * 57.29577951308232;
    case DIV_TOKEN:
      Parse_Float_Param2(&a, &b);
      // A zero divisor gives 0: no integer is defined for it.
      if (b == 0.0) return 0.0;
      // Rounds toward zero, so div(-7, 2) gives -3, where floor would give -4.
      return std::trunc(a / b);
    case EXP_TOKEN: return kmath::exp(Parse_Float_Param());
    case FLOOR_TOKEN: return std::floor(Parse_Float_Param());
    case INT_TOKEN: return std::trunc(Parse_Float_Param());
    case LOG_TOKEN:
      a = Parse_Float_Param();
      // Zero is refused along with the negative numbers, since it has no finite logarithm.
      if (a <= 0.0) {
        if (Evaluation_Suppressed) return 0.0;
        Fatal_Error("Log of negative number %lf\n", a);
      }
      return kmath::log(a);
    case MAX_TOKEN:
      Parse_Float_Param2(&a, &b);
      return a > b ? a : b;
    case MIN_TOKEN:
      Parse_Float_Param2(&a, &b);
      return a >= b ? b : a;
    case MOD_TOKEN:
      Parse_Float_Param2(&a, &b);
      // The result takes the sign of the first argument: mod(-7, 3) gives -1, not 2.
      return std::fmod(a, b);
    case PI_TOKEN: return 3.141592653589793;
    case SQR_TOKEN: a = Parse_Float_Param(); return a * a;
    case CUBE_TOKEN: a = Parse_Float_Param(); return a * a * a;
    case POW_TOKEN:
      Parse_Float_Param2(&a, &b);
      // Only negative exponents with a fractional part are refused, whatever the base: pow(4,
      // -0.5) stops, while pow(2, -2) gives 0.25. The tolerance lets through an exponent that
      // missed a whole number by rounding.
      if (b < 0.0 && std::fabs(b - std::trunc(b)) > 1e-10) {
        if (Evaluation_Suppressed) return 0.0;
        Fatal_Error("You cannot use pow() with a negative fractional power.");
      }
      return kmath::pow(a, b);
    case NOISE3D_TOKEN: {
      Vector v;
      parse_vector_param(v);
      return Solid_Noise(v);
    }
    case RADIANS_TOKEN: return Parse_Float_Param() * 0.017453292519943295;
    case SIN_TOKEN: return kmath::sin(Parse_Float_Param());
    case SQRT_TOKEN:
      a = Parse_Float_Param();
      if (a < 0.0) {
        if (Evaluation_Suppressed) return 0.0;
        Fatal_Error("sqrt of negative number %lf\n", a);
      }
      return std::sqrt(a);
    case VDOT_TOKEN: {
      Vector u, v;
      parse_vector_param2(u, v);
      return VDot(u, v);
    }
    case VLENGTH_TOKEN: {
      Vector v;
      parse_vector_param(v);
      return VLength(v);
    }
    case VERSION_TOKEN: return Options.LanguageVersion * 0.01;
    case ON_TOKEN: case TRUE_TOKEN: case YES_TOKEN: return 1.0;
    case OFF_TOKEN: case FALSE_TOKEN: case NO_TOKEN: return 0.0;
    case ACOS_TOKEN: return kmath::acos(Parse_Float_Param());
    case ASIN_TOKEN: return kmath::asin(Parse_Float_Param());
    case TAN_TOKEN: return kmath::tan(Parse_Float_Param());
    case ASC_TOKEN: {
      StringArgument s;
      // Without the cast, a byte from 128 up could come out negative where char is signed. The
      // value is taken before the argument's destructor frees the text.
      return static_cast<unsigned char>(s.text[0]);
    }
    case STRLEN_TOKEN: {
      StringArgument s;
      return static_cast<double>(std::strlen(s.text));
    }
    case VAL_TOKEN: return parse_val();
    case FILE_EXISTS_TOKEN: return parse_file_exists();
    case STRCMP_TOKEN: return parse_strcmp();
    case SEED_TOKEN: return parse_seed();
    case RAND_TOKEN: return parse_rand();
    case START_CHRONO_TOKEN:
      Chrono_Start = processor_milliseconds();
      return 0.0;
    // Seconds, whereas tick_count below gives milliseconds: a difference of 2500 reads as 2.5.
    case CURRENT_CHRONO_TOKEN: return (processor_milliseconds() - Chrono_Start) * 0.001;
    case TICK_COUNT_TOKEN: return processor_milliseconds();
    case CLOCK_DELTA_TOKEN: return Options.Clock_Delta;
    case DEFINED_TOKEN: return Parse_Ifdef_Condition() ? 1.0 : 0.0;
    case DIMENSIONS_TOKEN: return Parse_Dimensions();
    case DIMENSION_SIZE_TOKEN: return Parse_Dimension_Size();
    case EVAL_SPLINE_TOKEN: return Parse_Eval_Spline();
    case EVAL_PATTERN_TOKEN: return Eval_Pattern_Function();
    case HF_HEIGHT_AT_TOKEN: return parse_hf_height_at();
    default:
      // Functions of subsystems not present in this build read as an unknown factor.
      Expected_Error("numeric expression");
  }
}

// The counterpart for functions with a vector result, written to out. Arguments are read into
// local vectors first, and a result of complex type comes back with z set to 0.
void Parse_Vector_Function(int id, Vector& out) {
  Vector a, b;
  switch (id) {
    case VCROSS_TOKEN:
      parse_vector_param2(a, b);
      VCross(out, a, b);
      return;
    case VNORMALIZE_TOKEN: {
      parse_vector_param(a);
      const double length = VLength(a);
      // A zero vector has no direction and comes back as zero, which avoids a division by zero.
      if (length == 0.0) Make_Vector(out, 0, 0, 0);
      else VScale(out, a, 1.0 / length);
      return;
    }
    case EVAL_PIGMENT_TOKEN: Eval_Pigment_Function(out); return;
    case VWARP_TOKEN: Vwarp_Function(out); return;
    case VROTATE_TOKEN: {
      parse_vector_param2(a, b);
      Transform t;
      Rotation_Transform(&t, b);
      Transform_Point(out, a, &t);
      return;
    }
    case VAXIS_ROTATE_TOKEN: {
      expect(LEFT_PAREN_TOKEN);
      Parse_Vector(a);
      expect_comma();
      Parse_Vector(b);
      expect_comma();
      // In degrees; the factor pi / 180 further down converts it, because Axis_Angle_Transform is
      // given radians. 180 becomes about 3.14159.
      const double angle = Parse_Float();
      expect(RIGHT_PAREN_TOKEN);
      // A zero axis names no rotation: the point stays where it is.
      if (VLength(b) == 0.0) {
        out = a;
        return;
      }
      Transform t;
      Axis_Angle_Transform(&t, b, angle * 0.017453292519943295);
      Transform_Point(out, a, &t);
      return;
    }
    case VTURBULENCE_TOKEN:
      parse_vturbulence(out);
      return;
    case VTRANSFORM_TOKEN:
      // The two directions have different edition levels: vtransform needs 0.40, vinv_transform
      // 0.50.
      Check_Unofficial_Version(40);
      parse_vtransform(false, out);
      return;
    case VINV_TRANSFORM_TOKEN:
      Check_Unofficial_Version(50);
      parse_vtransform(true, out);
      return;
    case TRACE_TOKEN:
      parse_trace(out);
      return;
    case MIN_EXTENT_TOKEN:
      parse_extent(false, out);
      return;
    case MAX_EXTENT_TOKEN:
      parse_extent(true, out);
      return;
    case X_TOKEN: Make_Vector(out, 1, 0, 0); return;
    case Y_TOKEN: Make_Vector(out, 0, 1, 0); return;
    case Z_TOKEN: Make_Vector(out, 0, 0, 1); return;
    case EVAL_3D_SPLINE_TOKEN:
      Parse_Eval_3D_Spline(out);
      return;
    case CCONJ_TOKEN:
      Check_Unofficial_Version(40);
      parse_vector_param(a);
      // Negating the imaginary part gives the conjugate: <3,4,0> becomes <3,-4,0>.
      Make_Vector(out, a[X], -a[Y], 0);
      return;
    case CSQR_TOKEN:
      Check_Unofficial_Version(40);
      parse_vector_param(a);
      // (x + iy) squared: <1,2,0> gives 1 - 4 = -3 and 2 * 1 * 2 = 4, so <-3,4,0>.
      Make_Vector(out, a[X] * a[X] - a[Y] * a[Y], 2 * a[X] * a[Y], 0);
      return;
    case CMULT_TOKEN: case CDIV_TOKEN: case CPOW_TOKEN: {
      Check_Unofficial_Version(40);
      parse_vector_param2(a, b);
      // Where the function has no value the result stays 0.
      Complex r{0.0, 0.0};
      // Only x and y of each argument count; a z component is ignored.
      const Complex z{a[X], a[Y]}, w{b[X], b[Y]};
      if (id == CMULT_TOKEN) Complex_Mult(r, z, w);
      else if (id == CDIV_TOKEN) Complex_Div(r, z, w);
      else Complex_Power(r, z, w);
      Make_Vector(out, r.x, r.y, 0);
      return;
    }
    case CSQRT_TOKEN: case CEXP_TOKEN: case CLOG_TOKEN: case CSIN_TOKEN: case CCOS_TOKEN: case CTAN_TOKEN:
    case CSINH_TOKEN: case CCOSH_TOKEN: case CTANH_TOKEN: case CASIN_TOKEN: case CACOS_TOKEN: case CATAN_TOKEN:
    case CASINH_TOKEN: case CACOSH_TOKEN: case CATANH_TOKEN: {
      Check_Unofficial_Version(40);
      parse_vector_param(a);
      // Starts at zero so that the result is defined even if the function leaves it unset, as in
      // the two-argument case above.
      Complex r{0.0, 0.0};
      complex_function_of(id)(r, Complex{a[X], a[Y]});
      Make_Vector(out, r.x, r.y, 0);
      return;
    }
    default:
      Expected_Error("numeric expression");
  }
}
