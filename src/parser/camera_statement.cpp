/*
 * Reads the body of a camera statement into a camera record: an optional declared camera first,
 * then keywords in any order up to a token that is none of them, then the closing brace. Each
 * keyword acts at once on the record as it stands, so order matters: look_at, angle, orthographic
 * and the transformations work on the vectors that earlier keywords have left. The direction
 * length found by look_at or angle is carried to the end, where it serves as focal distance if
 * none was given.
 */
#include "parser/camera_statement.h"

#include <cmath>

#include "core/camera.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "parser/expressions.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "core/portable_math.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "shading/normal.h"
#include "shading/pattern.h"

namespace {

int parse_int() {
  const double v = Parse_Float();
  // Out-of-range values are clamped before the cast, which would be undefined for them. The
  // negated test also catches a NaN, which becomes the smallest int; 4.9 gives 4 and 1e12 gives
  // 2147483647.
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

// look_at keeps the lengths of the three vectors and the handedness of the frame they span.
void look_at(Camera* c, double& direction_length) {
  // Measured before the vectors are overwritten below; the caller gets the direction length as its
  // default focal distance.
  direction_length = VLength(c->Direction);
  const double up_length = VLength(c->Up);
  const double right_length = VLength(c->Right);
  Vector cross;
  VCross(cross, c->Up, c->Direction);
  const double handedness = VDot(cross, c->Right);

  Parse_Vector(c->Look_At);
  VSub(c->Direction, c->Look_At, c->Location);
  if (VSumSqr(c->Direction) < 1e-10) Fatal_Error("Camera location and look_at point must be different.\n");
  VNormalize(c->Direction, c->Direction);

  Vector right;
  // Right is taken perpendicular to sky and direction. Direction and Right are then unit vectors
  // at right angles, so their cross product Up has length 1 and can be scaled directly.
  VCross(right, c->Sky, c->Direction);
  // A sky along the viewing direction gives no right vector: keep the old one.
  if (!(std::fabs(right[X]) < 1e-10 && std::fabs(right[Y]) < 1e-10 && std::fabs(right[Z]) < 1e-10))
    c->Right = right;
  VNormalize(c->Right, c->Right);
  VCross(c->Up, c->Direction, c->Right);

  VScaleEq(c->Direction, direction_length);
  VScaleEq(c->Up, up_length);
  // A negative length turns Right round, so a mirrored frame stays mirrored.
  VScaleEq(c->Right, handedness > 0.0 ? right_length : -right_length);
}

void viewing_angle(Camera* c, double& direction_length) {
  c->Angle = Parse_Float();
  if (c->Angle < 0.0) Fatal_Error("Negative viewing angle.");
  // The type is the one set so far: for a type other than perspective the angle is stored and the
  // direction keeps its length.
  if (c->Type != PERSPECTIVE_CAMERA) return;
  if (c->Angle >= 180.0) Fatal_Error("Viewing angle has to be smaller than 180 degrees.");
  VNormalize(c->Direction, c->Direction);
  // The direction is made just long enough for Right to span the angle: with a Right of length
  // 1.33 and 90 degrees the tangent is 1 and the length becomes 0.665.
  direction_length = 0.5 * VLength(c->Right) / kmath::tan(c->Angle * 0.008726646259971648);
  VScaleEq(c->Direction, direction_length);
}

}  // namespace

void Parse_Camera_Body(Camera** camera) {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id == CAMERA_ID_TOKEN) {
    // The copy is made before the old record is destroyed, and c is taken only after this block
    // because *camera may have changed.
    Camera* copy = Copy_Camera(static_cast<Camera*>(CurrentToken.Data));
    Destroy_Camera(*camera);
    *camera = copy;
  } else {
    Unget_Token();
  }
  Camera* c = *camera;
  double direction_length = 1.0;
  Transform local;

  // A keyword's continue goes on to the next token; the default case leaves the switch and so
  // reaches the break that ends the loop.
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case LOCATION_TOKEN: Parse_Vector(c->Location); continue;
      case DIRECTION_TOKEN: Parse_Vector(c->Direction); continue;
      case UP_TOKEN: Parse_Vector(c->Up); continue;
      case RIGHT_TOKEN: Parse_Vector(c->Right); continue;
      case SKY_TOKEN: Parse_Vector(c->Sky); continue;
      case LOOK_AT_TOKEN: look_at(c, direction_length); continue;
      case ANGLE_TOKEN: viewing_angle(c, direction_length); continue;
      case PERSPECTIVE_TOKEN: c->Type = PERSPECTIVE_CAMERA; continue;
      case ORTHOGRAPHIC_TOKEN: {
        c->Type = ORTHOGRAPHIC_CAMERA;
        const double distance = VDist(c->Location, c->Look_At);
        const double length = VLength(c->Direction);
        // Right and Up grow by distance over direction length, so the parallel view covers at the
        // look_at point what the perspective view would: distance 10 and length 1 enlarge them
        // tenfold. The test keeps the division away from zero.
        if (distance > 1e-10 && length > 1e-10) {
          VScaleEq(c->Right, distance / length);
          VScaleEq(c->Up, distance / length);
        }
        continue;
      }
      case FISHEYE_TOKEN: c->Type = FISHEYE_CAMERA; continue;
      case ULTRA_WIDE_ANGLE_TOKEN: c->Type = ULTRA_WIDE_ANGLE_CAMERA; continue;
      case OMNIMAX_TOKEN: c->Type = OMNIMAX_CAMERA; continue;
      case PANORAMIC_TOKEN: c->Type = PANORAMIC_CAMERA; continue;
      case CYLINDER_TOKEN: {
        const int kind = parse_int();
        // The four kinds have consecutive type values, so 3 gives CYL_1_CAMERA + 2; another number
        // leaves the type as it was.
        if (kind >= 1 && kind <= 4) c->Type = CYL_1_CAMERA + kind - 1;
        continue;
      }
      case SPHERICAL_CAMERA_TOKEN:
      case SPHERICAL_TOKEN: c->Type = SPHERICAL_CAMERA; continue;
      case H_ANGLE_TOKEN:
        c->H_Angle = Parse_Float();
        if (c->H_Angle < 0.0) Fatal_Error("Negative h_angle.");
        continue;
      case V_ANGLE_TOKEN:
        c->V_Angle = Parse_Float();
        if (c->V_Angle < 0.0) Fatal_Error("Negative v_angle.");
        continue;
      case APERTURE_TOKEN: c->Aperture = Parse_Float(); continue;
      case BLUR_SAMPLES_TOKEN:
        c->Blur_Samples = parse_int();
        if (c->Blur_Samples <= 0) Fatal_Error("Illegal number of focal blur samples.\n");
        continue;
      case FOCAL_POINT_TOKEN: {
        Vector point;
        Parse_Vector(point);
        c->Focal_Distance = VDist(c->Location, point);
        continue;
      }
      case CONFIDENCE_TOKEN: {
        const double value = Parse_Float();
        // Both ends are excluded here, while variance accepts 0 and 1. A rejected value leaves the
        // one already in the record.
        if (value > 0.0 && value < 1.0) c->Confidence = value;
        else Parse_Warning(0, "Illegal confidence value. Default is used.");
        continue;
      }
      case VARIANCE_TOKEN: {
        const double value = Parse_Float();
        if (value >= 0.0 && value <= 1.0) c->Variance = value;
        else Parse_Warning(0, "Illegal variance value. Default is used.");
        continue;
      }
      case NORMAL_TOKEN:
        Expect_Open_Brace();
        Parse_Normal_Body(&c->Tnormal);
        Expect_Close_Brace();
        // Completed at once, as an object's textures are when it is finished: the rays use
        // it as it stands.  A second normal block changes the first, which is completed again.
        c->Tnormal->flags &= static_cast<uint16_t>(~POST_DONE);
        Post_Tnormal(c->Tnormal);
        continue;
      case TRANSLATE_TOKEN: {
        Vector v;
        Parse_Vector(v);
        Translate_Camera(c, v);
        continue;
      }
      case ROTATE_TOKEN: {
        Vector v;
        Parse_Vector(v);
        Rotate_Camera(c, v);
        continue;
      }
      case SCALE_TOKEN: {
        Vector v;
        Parse_Scale_Vector(v);
        Scale_Camera(c, v);
        continue;
      }
      case TRANSFORM_TOKEN: {
        Transform* t = Parse_Transform_Ref();
        Transform_Camera(c, t);
        // The parsed transform belongs to this function and is released once it has been applied.
        MEM_FREE(t);
        continue;
      }
      case MATRIX_TOKEN: {
        Matrix m;
        Parse_Matrix_12(m);
        Matrix_To_Transform(&local, m);
        Transform_Camera(c, &local);
        continue;
      }
      default:
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();

  // A distance measured by focal_point cannot be negative, so a negative value means that none was
  // set.
  if (c->Focal_Distance < 0.0) {
    c->Focal_Distance = direction_length;
    if (c->Focal_Distance == 0.0) c->Focal_Distance = 1.0;
  }
  if (std::fabs(VDot(c->Up, c->Right)) > 1e-10 || std::fabs(VDot(c->Right, c->Direction)) > 1e-10 ||
      std::fabs(VDot(c->Up, c->Direction)) > 1e-10)
    Parse_Warning(0, "Camera vectors are not perpendicular. Making look_at the last statement may help.");
}
