// The scene language's complex functions: each word's value, printed by #debug, against the
// standard library's complex maths; the edition they need; a quotient by zero.
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <string>

#include "scene_run.h"

namespace {

using C = std::complex<double>;

// Must match the text the scene prints: nine decimals, one space and a closing bar, as str(..., 0,
// 9) and concat produce it.
std::string printed(const C& z) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.9f %.9f|", z.real(), z.imag());
  return buffer;
}

std::string scene_for(const std::string& call) {
  // The second #debug prints the z component of the result, which the test expects to be 0.
  return "#version unofficial Quorvan 0.4;\n#declare V = " + call +
         ";\n#debug concat(str(creal(V), 0, 9), \" \", str(cimag(V), 0, 9), \"|\")\n#debug str(V.z, 0, 0)\n";
}

// The z value 7 in one csqrt call must not reach the result. A quotient by zero is expected as 0,
// where the library's own division would not give a finite number.
TEST(ComplexFunctionWords, GiveTheComplexValue) {
  const C z(0.3, 0.4), w(1.5, 0.7);
  struct Case {
    const char* call;
    C expected;
  } cases[] = {
      {"csqrt(<0.3, 0.4>)", std::sqrt(z)},
      {"csqrt(<-4, 0, 7>)", C(0, 2)},
      {"cmult(<0.3, 0.4>, <1.5, 0.7>)", z * w},
      {"cdiv(<0.3, 0.4>, <1.5, 0.7>)", z / w},
      {"cdiv(<0.3, 0.4>, <0, 0>)", C(0, 0)},
      {"cexp(<0.3, 0.4>)", std::exp(z)},
      {"clog(<1.5, 0.7>)", std::log(w)},
      {"cpow(<0.3, 0.4>, <1.5, 0.7>)", std::pow(z, w)},
      {"csin(<0.3, 0.4>)", std::sin(z)},
      {"ccos(<1.5, 0.7>)", std::cos(w)},
      {"ctan(<0.3, 0.4>)", std::tan(z)},
      {"csinh(<1.5, 0.7>)", std::sinh(w)},
      {"ccosh(<0.3, 0.4>)", std::cosh(z)},
      {"ctanh(<1.5, 0.7>)", std::tanh(w)},
      {"casin(<0.3, 0.4>)", std::asin(z)},
      {"cacos(<1.5, 0.7>)", std::acos(w)},
      {"catan(<0.3, 0.4>)", std::atan(z)},
      {"casinh(<1.5, 0.7>)", std::asinh(w)},
      {"cacosh(<0.3, 0.4>)", std::acosh(z)},
      {"catanh(<1.5, 0.7>)", std::atanh(w)},
  };
  for (const Case& c : cases) {
    const RenderResult r = Run_Scene_Text(scene_for(c.call));
    // Negative zero prints as "-0.000000000"; the engine and the library may differ there.
    std::string expected = printed(c.expected) + "0";
    std::string actual = r.debug;
    for (std::string* s : {&expected, &actual}) {
      // Each pass removes one minus sign, so the loop ends once no negative zero is left. Both
      // strings get the same treatment.
      for (size_t at; (at = s->find("-0.000000000")) != std::string::npos;) s->replace(at, 1, "");
    }
    EXPECT_EQ(actual, expected) << c.call << "\n" << r.fatal;
  }
}

TEST(ComplexFunctionWords, NeedTheEdition) {
  for (const char* call : {"csqrt(<1, 0>)", "cmult(<1, 0>, <1, 0>)", "catanh(<0.5, 0>)"}) {
    const RenderResult r = Run_Scene_Text(std::string("#declare V = ") + call + ";\n");
    EXPECT_NE(r.fatal.find("scene.kln:1: error: This feature requires Quorvan 0.4."), std::string::npos) << r.fatal;
  }
}

}  // namespace
