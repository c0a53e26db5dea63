// Camera rays per second through the whole render loop: a 640 x 480 frame of background
// only, rendered by the real engine without output, once per iteration.  The counters
// report the tracked allocator's peak: the loop holds line buffers, nothing per pixel.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console_host.h"
#include "core/colour.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/statistics.h"
#include "render/render_main.h"

namespace {

long frame_peak = 0;
// Called after the frame, before the render's cleanup.
void after_frame() { frame_peak = Mem_Peak_Total(); }

void background_frame() {
  Front_End.Display_Finished = after_frame;
  Make_ColourA(Frame.background, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f);
}

void run(benchmark::State& state, const std::vector<std::string>& options) {
  Frame_Parse_Hook = background_frame;
  long rays = 0;
  long peak = 0;
  for (auto _ : state) {
    if (bench::Render_Quietly(options) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    rays += static_cast<long>(Stats[Number_Of_Samples]);
    peak = frame_peak;
  }
  Frame_Parse_Hook = nullptr;
  state.SetItemsProcessed(rays);
  state.counters["camera_rays_per_s"] = benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
  state.counters["peak_tracked_bytes"] = static_cast<double>(peak);
}

void BM_Background_640x480(benchmark::State& state) {
  run(state, {"+Ibench.kln", "+W640", "+H480", "-F", "-A"});
}
BENCHMARK(BM_Background_640x480)->Unit(benchmark::kMillisecond);

void BM_Background_640x480_Method1(benchmark::State& state) {
  run(state, {"+Ibench.kln", "+W640", "+H480", "-F", "+A", "+AM1"});
}
BENCHMARK(BM_Background_640x480_Method1)->Unit(benchmark::kMillisecond);

void BM_Background_640x480_Method2(benchmark::State& state) {
  run(state, {"+Ibench.kln", "+W640", "+H480", "-F", "+A", "+AM2"});
}
BENCHMARK(BM_Background_640x480_Method2)->Unit(benchmark::kMillisecond);

}  // namespace
