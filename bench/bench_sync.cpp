// Round trip of an empty synchronized method, worker → UI thread → worker,
// next to the same round trip through Qt's BlockingQueuedConnection.
//
// The benchmark loop runs on a worker thread; the main thread runs the Qt event
// loop and so is the UI thread. Each call is timed on its own, and the
// percentiles of one repetition are reported as counters (microseconds).
//
//   bench_sync [--calls=N] [Google Benchmark options]

#include "SyncHub.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

QObject *uiReceiver = nullptr;

template<class Call>
void TimeEachCall(benchmark::State &state, Call call)
{
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

// What TThread::Synchronize does for a worker.
void SynchronizeRoundTrip(benchmark::State &state)
{
    const std::function<void()> empty = [] {
    };
    TimeEachCall(state, [&] { platform_detail::SyncHub::Instance().Call(empty); });
}

void QtBlockingRoundTrip(benchmark::State &state)
{
    TimeEachCall(state, [] {
        QMetaObject::invokeMethod(
                uiReceiver, [] {}, Qt::BlockingQueuedConnection);
    });
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::IterationCount calls = 100000;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--calls=", 8) == 0)
            calls = std::stoll(argv[i] + 8);
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());

    benchmark::RegisterBenchmark("SynchronizeRoundTrip", SynchronizeRoundTrip)
            ->Iterations(calls)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("QtBlockingQueuedRoundTrip", QtBlockingRoundTrip)
            ->Iterations(calls)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);

    QCoreApplication app(count, args.data());
    QObject receiver;
    uiReceiver = &receiver;
    std::thread worker([&app] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    return 0;
}
