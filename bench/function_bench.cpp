// Evaluations per second of user functions as an isosurface or a function pattern runs them:
// a typical compiled expression (a bumpy sphere), the same expression reached through a call
// from another function, and a built-in (torus), at points spread over a box.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/noise.h"
#include "functions/function.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_library.h"
#include "functions/function_vm.h"

namespace {

// sqrt(x*x + y*y + z*z) - 1 + 0.1 * sin(x * 10) * sin(y * 10) in postfix.
unsigned char bumpy_ops[] = {0, 0, 37, 1, 1, 37, 35, 2, 2, 37, 35, 25, 8, 36, 8, 0, 8, 37, 10, 37, 1, 8, 37, 10, 37, 35};
FunctionConstant bumpy_constants[4];

FunctionRecord make_bumpy() {
  bumpy_constants[0].value = 1.0;
  bumpy_constants[1].value = 0.1;
  bumpy_constants[2].value = 10.0;
  bumpy_constants[3].value = 10.0;
  FunctionRecord f = {};
  f.op_codes = bumpy_ops;
  f.op_count = static_cast<int>(sizeof bumpy_ops);
  f.constants = bumpy_constants;
  f.constant_count = 4;
  f.sign = 1.0;
  f.evaluator = Find_Builtin_Function("imp_func");
  CompiledFunctionMarker.evaluator = f.evaluator;
  return f;
}

std::vector<double> points() {
  std::vector<double> p(3 * 1024);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(-1.5, 1.5);
  for (double& v : p) v = d(rng);
  return p;
}

void run(benchmark::State& state, FunctionRecord* f) {
  const std::vector<double> p = points();
  size_t i = 0;
  for (auto _ : state) {
    const double* q = &p[3 * (i++ & 1023)];
    benchmark::DoNotOptimize(Evaluate_Function_At(f, q[0], q[1], q[2]));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CompiledExpression(benchmark::State& state) {
  FunctionRecord f = make_bumpy();
  run(state, &f);
}

void BM_CalledExpression(benchmark::State& state) {
  FunctionRecord callee = make_bumpy();
  // callee(x, y, z) * 2 + x
  unsigned char ops[] = {8, 0, 1, 2, 30, 8, 37, 0, 35};
  FunctionConstant constants[2];
  constants[0].function = &callee;
  constants[1].value = 2.0;
  FunctionRecord f = {};
  f.op_codes = ops;
  f.op_count = static_cast<int>(sizeof ops);
  f.constants = constants;
  f.constant_count = 2;
  f.sign = 1.0;
  f.uses_other_functions = 1;
  run(state, &f);
}

void BM_BuiltinTorus(benchmark::State& state) {
  double params[2] = {1.0, 0.25};
  FunctionRecord f = {};
  f.parameters = params;
  f.parameter_count = 2;
  f.sign = 1.0;
  f.evaluator = Find_Builtin_Function("torus");
  run(state, &f);
}

void BM_NoiseExpression(benchmark::State& state) {
  Init_Noise();
  // noise3d(x * 4, y * 4, z * 4) - 0.5
  unsigned char full[] = {0, 8, 37, 1, 8, 37, 2, 8, 37, 29, 8, 36};
  FunctionConstant constants[4];
  constants[0].value = 4.0;
  constants[1].value = 4.0;
  constants[2].value = 4.0;
  constants[3].value = 0.5;
  FunctionRecord f = {};
  f.op_codes = full;
  f.op_count = static_cast<int>(sizeof full);
  f.constants = constants;
  f.constant_count = 4;
  f.sign = 1.0;
  run(state, &f);
  Free_Noise();
}

// The value with its eight partials, as an isosurface normal needs them.
void BM_CompiledGradient(benchmark::State& state) {
  FunctionRecord f = make_bumpy();
  const std::vector<double> p = points();
  size_t i = 0;
  double g[GRADIENT_SLOTS];
  for (auto _ : state) {
    const double* q = &p[3 * (i++ & 1023)];
    FunctionVariables.x = q[0];
    FunctionVariables.y = q[1];
    FunctionVariables.z = q[2];
    benchmark::DoNotOptimize(Evaluate_Function_Gradient(&f, 1e-6, g));
  }
  state.SetItemsProcessed(state.iterations());
}

// Bounds over boxes of side 0.1, as the interval search of an isosurface splits a ray.
void BM_CompiledInterval(benchmark::State& state) {
  FunctionRecord f = make_bumpy();
  const std::vector<double> p = points();
  size_t i = 0;
  double lower, upper;
  for (auto _ : state) {
    const double* q = &p[3 * (i++ & 1023)];
    for (int k = 0; k < 3; k++) {
      IntervalLower[k] = q[k];
      IntervalUpper[k] = q[k] + 0.1;
    }
    Evaluate_Function_Interval(&f, 0.17320508, &lower, &upper);
    benchmark::DoNotOptimize(lower);
    benchmark::DoNotOptimize(upper);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CompiledExpression);
BENCHMARK(BM_CompiledGradient);
BENCHMARK(BM_CompiledInterval);
BENCHMARK(BM_CalledExpression);
BENCHMARK(BM_BuiltinTorus);
BENCHMARK(BM_NoiseExpression);

}  // namespace
