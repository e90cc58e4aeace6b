// What reading the "tovren-service" resource costs as it grows: linear in its lines.

#include <benchmark/benchmark.h>

#include <string>

#include "TovrenSdk/TovrenConfig.h"

namespace {

// `lines` settings, cycling through real field names and unknown ones, each key once.
std::string Resource(int64_t lines) {
    std::string text = "tovrenAppId=3\nfreeAds=false\n";
    for (int64_t i = 2; i < lines; ++i)
        text +=
            (i % 2 ? "maxRewarded" : "otherKey") + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    return text;
}

void BM_LoadServiceResource(benchmark::State& state) {
    const std::string text = Resource(state.range(0));
    for (auto _ : state) {
        auto loaded = Tovren::TovrenConfig::Load(text);
        benchmark::DoNotOptimize(loaded.config.tovrenAppId);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadServiceResource)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oN);

}  // namespace
BENCHMARK_MAIN();
