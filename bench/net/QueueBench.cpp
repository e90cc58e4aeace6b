// What waiting for the game server costs the game: one record queued while the server is away
// (appended to the queue's file), a full queue (10,000 records, about 1 MB) read back at start,
// and the file rewritten once as a drain goes on.

#include <benchmark/benchmark.h>

#include <string>

#include "TovrenSdk/WaitingRecords.h"
#include "platform/FileUtil.h"

namespace {

using Tovren::WaitingRecords;

nlohmann::ordered_json Record(int n) {
    return {{"level", std::to_string(n % 60)}, {"state", "WIN"}, {"seconds", "41.5"}, {"event", "log_play"}};
}

void BM_QueueOneRecordOnDisk(benchmark::State& state) {
    const std::string dir = FileUtil::MakeTempDir("th-bench-queue");
    const WaitingRecords::Limits unbounded{1u << 30, std::size_t{1} << 40};
    WaitingRecords queue(FileUtil::Join(dir, "queue.jsonl"));
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(queue.Push("log", Record(n++), nullptr, true, unbounded));
    FileUtil::RemoveAll(dir);
}
BENCHMARK(BM_QueueOneRecordOnDisk);

void BM_ReadAFullQueueAtStart(benchmark::State& state) {
    const std::string dir = FileUtil::MakeTempDir("th-bench-queue");
    const std::string path = FileUtil::Join(dir, "queue.jsonl");
    const WaitingRecords::Limits limits;
    {
        WaitingRecords queue(path);
        for (int n = 0; queue.Push("log", Record(n), nullptr, true, limits); ++n) {
        }
        state.counters["records"] = static_cast<double>(queue.size());
        state.counters["bytes"] = static_cast<double>(queue.bytes());
    }
    for (auto _ : state) {
        WaitingRecords queue(path);
        queue.Load(limits);
        benchmark::DoNotOptimize(queue.size());
    }
    FileUtil::RemoveAll(dir);
}
BENCHMARK(BM_ReadAFullQueueAtStart)->Unit(benchmark::kMillisecond);

void BM_RewriteTheFileDuringADrain(benchmark::State& state) {
    const std::string dir = FileUtil::MakeTempDir("th-bench-queue");
    const WaitingRecords::Limits limits;
    WaitingRecords queue(FileUtil::Join(dir, "queue.jsonl"));
    for (int n = 0; queue.Push("log", Record(n), nullptr, true, limits); ++n) {
    }
    for (auto _ : state) {
        queue.PopFront();
        queue.Save();
        state.PauseTiming();
        queue.Push("log", Record(0), nullptr, true, limits);
        state.ResumeTiming();
    }
    FileUtil::RemoveAll(dir);
}
BENCHMARK(BM_RewriteTheFileDuringADrain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
