// The program's four windows, created as the entry point creates them and
// driven through their own buttons, on whatever display Qt is given.
//
//   run_overhead_ms: (time from Start to the producer's end − N × T) ÷ N, all
//                    three result windows shown.
//   stop_latency_ms: Stop while every worker pauses (T = 10000) → all three ended.
//   cpu_percent:     CPU time of the process ÷ wall time over each run.
//
// The main thread is the UI thread; a driver thread presses the buttons through
// blocking calls to it and waits for the workers through their handles, so the
// event loop (painting included) runs as it does for a user.
//
//   bench_run [--runs=K] [--n=N] [--t=MS]
// Prints one JSON object: {"run_overhead_ms": [...], "stop_latency_ms": [...]}.

#include "Application.h"
#include "MainUnit.h"
#include "ProjectSettings.h"
#include "Unit4.h"
#include "UnitA.h"
#include "UnitB.h"

#include <QApplication>
#include <QMetaObject>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the whole process so far, in ms.
double CpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return t.tv_sec * 1e3 + t.tv_usec / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template<class F>
void OnUi(F f)
{
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

// Sets an up-down control to value as a user would, by its arrows.
void Set(TUpDown *upDown, int value)
{
    OnUi([=] {
        const int step = upDown->Increment();
        const bool fromBelow = value - step >= upDown->Min();
        upDown->SetPosition(fromBelow ? value - step : value + step);
        upDown->Press(fromBelow ? TUDBtnType::btNext : TUDBtnType::btPrev);
    });
}

std::string List(const std::vector<double> &values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.4f", i ? ", " : "", values[i]);
        text += number;
    }
    return text + "]";
}

struct Options
{
    int runs = 5;
    int n = 20;
    int t = 100;
};

void Drive(const Options &options)
{
    // Past the fade-in, as a user sees the windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::vector<double> overhead, cpu;
    Set(Form1->UpDownN, options.n);
    Set(Form1->UpDownT, options.t);
    for (int run = 0; run < options.runs; ++run) {
        Clock::time_point start;
        double cpuStart = 0;
        TThreadRef a, b, c;
        OnUi([&] {
            cpuStart = CpuMillis();
            start = Clock::now();
            Form1->BitBtnStart->click();
            a = Form1->WorkerA;
            b = Form1->WorkerB;
            c = Form1->WorkerC;
        });
        a.WaitFor();
        const Clock::time_point end = Clock::now();
        TThreadRef::WaitFor({b, c});
        cpu.push_back(100.0 * (CpuMillis() - cpuStart) / Millis(Clock::now() - start));
        overhead.push_back((Millis(end - start) - double(options.n) * options.t) / options.n);
        // Let the last repaints settle before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::vector<double> stop;
    Set(Form1->UpDownT, 10000);
    for (int run = 0; run < options.runs; ++run) {
        TThreadRef a, b, c;
        OnUi([&] {
            Form1->BitBtnStart->click();
            a = Form1->WorkerA;
            b = Form1->WorkerB;
            c = Form1->WorkerC;
        });
        while (Form1->Listed.load() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point start = Clock::now();
        OnUi([] { Form1->BitBtnStop->click(); });
        TThreadRef::WaitFor({a, b, c});
        stop.push_back(Millis(Clock::now() - start));
    }

    std::printf("{\"run_overhead_ms\": %s, \"stop_latency_ms\": %s, \"cpu_percent\": %s}\n",
                List(overhead).c_str(), List(stop).c_str(), List(cpu).c_str());
    std::fflush(stdout);
    OnUi([] { Form1->Close(); });
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            options.runs = std::stoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--n=", 4) == 0)
            options.n = std::stoi(argv[i] + 4);
        else if (std::strncmp(argv[i], "--t=", 4) == 0)
            options.t = std::stoi(argv[i] + 4);
    }

    TApplication app(argc, argv);
    ApplyProjectSettings(*Application);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->CreateForm(Form4);
    std::thread driver(Drive, options);
    Application->Run();
    driver.join();
    return 0;
}
