// libFuzzer target over the "i_dat3d" data-library loader and the data interpolators.  The
// first four bytes choose the format and the three grid sizes; the rest is the data file.
// Built only with -DKELNA_FUZZ=ON and clang; see tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "functions/function.h"
#include "functions/function_library.h"
#include "functions/isosurface_library.h"

namespace {
[[noreturn]] void throw_exit(int code) { throw EngineExit{code}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kelna-library-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/";
  }();
  if (size < 4) return 0;
  const std::string path = dir + "input";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 4) std::fwrite(data + 4, 1, size - 4, f);
  std::fclose(f);

  FrontEndCallbacks cb{};
  cb.Win_Exit = throw_exit;
  Front_End = cb;
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  const long live_before = Mem_Live_Count();
  try {
    IsosurfaceLibrary* library = Create_Isosurface_Library();
    Init_Isosurface_Library(library, "i_dat3d");
    library->file_name = Mem_Strdup(path.c_str());
    library->parameters = static_cast<double*>(MEM_ALLOC(4 * sizeof(double), "isosurface lib_parm"));
    library->parameter_count = 4;
    library->parameters[0] = data[1] % 17;
    library->parameters[1] = data[2] % 17;
    library->parameters[2] = data[3] % 17;
    library->parameters[3] = data[0] % 8;
    Load_Isosurface_Library(library);
    double scale = 1.0;
    FunctionRecord record{};
    record.parameters = &scale;
    record.parameter_count = 1;
    record.library = library;
    for (const char* name : {"data_3D_3", "data_2D_3", "data_3D_1", "data_2D_1"}) {
      const FunctionEvaluator evaluate = Find_Builtin_Function(name);
      for (double t : {0.0, 0.5, -1.75, 3.25, 1e12, -1e300}) {
        double p[3] = {t, t * 0.5 + 0.1, -t};
        const double v = evaluate(&record, p);
        (void)v;
      }
    }
    Destroy_All_Isosurface_Libraries();
    if (Mem_Live_Count() != live_before) std::abort();
  } catch (const EngineExit&) {
    // A fatal message: the exit released what the load had taken.
    Destroy_All_Isosurface_Libraries();
  }
  return 0;
}
