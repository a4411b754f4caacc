// Real-time runs of korvo-cli run, with the Modbus server.
#include "realtime_run.h"

#include <cerrno>
#include <cstdio>

namespace korvo::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
    gInterrupted = 1;
}

constexpr long kNanos = 1'000'000'000L;

void AddMs(timespec& t, uint64_t ms) {
    t.tv_sec += time_t(ms / 1000);
    t.tv_nsec += long(ms % 1000) * 1'000'000L;
    if (t.tv_nsec >= kNanos) {
        t.tv_sec += 1;
        t.tv_nsec -= kNanos;
    }
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

std::string TRealtimeOptions::Add(const std::string& option, const std::string& value) {
    if (option == "--realtime") {
        Realtime = true;
        return {};
    }
    Modbus = true;
    return ParseModbusEndpoint(value, Address, Port);
}

TRealtimeRun::TRealtimeRun(TSoftAG& softAG, const TRealtimeOptions& options, uint32_t tickMs)
    : FSoftAG(softAG), FOptions(options), FTickMs(tickMs) {}

TRealtimeRun::~TRealtimeRun() {
    if (FModbus)
        FModbus->Stop();
    if (FStarted)
        sigaction(SIGINT, &FOldInt, nullptr);
}

bool TRealtimeRun::Start(std::string& error) {
    if (!FOptions.Active())
        return true;
    FSoftAG.SetTickSource(SystemTickSource());
    // Ctrl+C is caught before the server announces itself, so a script that waits for that line
    // can interrupt the run at once.
    gInterrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a sleep ends at once
    sigaction(SIGINT, &sa, &FOldInt);
    FStarted = true;
    if (FOptions.Modbus) {
        FModbus = std::make_unique<TModbusService>(FSoftAG);
        error = FModbus->Start(FOptions.Address, FOptions.Port);
        if (!error.empty())
            return false;
        const TModbusServer& s = FModbus->Server();
        const bool v6 = s.Address().find(':') != std::string::npos;
        std::fprintf(stderr, "korvo-cli run: Modbus server listening on %s%s%s:%u\n", v6 ? "[" : "",
                     s.Address().c_str(), v6 ? "]" : "", unsigned(s.Port()));
        std::fflush(stderr);
    }
    clock_gettime(CLOCK_MONOTONIC, &FDue);
    return true;
}

bool TRealtimeRun::BeforeCycle(uint64_t k) {
    if (!FStarted)
        return true;
    if (k > 1) {
        AddMs(FDue, FTickMs);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec late = FDue;
        AddMs(late, 1000);
        if (Before(late, now)) // more than a second behind (the machine slept): go on from now
            FDue = now;
        while (!gInterrupted && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &FDue, nullptr) == EINTR) {
        }
    }
    if (gInterrupted)
        return false;
    if (FModbus)
        FModbus->Exchange();
    return true;
}

} // namespace korvo::cli
