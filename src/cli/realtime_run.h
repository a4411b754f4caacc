// --realtime and --modbus [ADDR:]PORT of korvo-cli run: cycles on the system clock, one per tick,
// until Ctrl+C or --cycles, optionally with a Modbus TCP server through which HMIs and plant
// simulators read and drive the running program.
#pragma once

#include "modbus/modbus_service.h"
#include "softplc/soft_plc.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace korvo::cli {

struct TRealtimeOptions {
    bool Realtime = false;
    bool Modbus = false;
    std::string Address;
    uint16_t Port = 0;

    // --realtime (value ignored) or --modbus VALUE: "" when accepted, else the usage error.
    std::string Add(const std::string& option, const std::string& value);
    // Runs in real time (--realtime, or --modbus, which implies it).
    bool Active() const { return Realtime || Modbus; }
};

class TRealtimeRun {
public:
    TRealtimeRun(TSoftAG& softAG, const TRealtimeOptions& options, uint32_t tickMs);
    ~TRealtimeRun();
    TRealtimeRun(const TRealtimeRun&) = delete;
    TRealtimeRun& operator=(const TRealtimeRun&) = delete;

    // In real time: switches the soft PLC to the system clock, catches Ctrl+C and starts the
    // Modbus server, saying where it listens on standard error. False with Error when the server
    // cannot listen. Does nothing otherwise.
    bool Start(std::string& error);
    // Before cycle K (from 1): waits until it is due and applies the Modbus clients' writes.
    // False when Ctrl+C was pressed: no further cycle is to run.
    bool BeforeCycle(uint64_t k);

private:
    TSoftAG& FSoftAG;
    TRealtimeOptions FOptions;
    uint32_t FTickMs;
    std::unique_ptr<TModbusService> FModbus;
    bool FStarted = false;
    timespec FDue{};
    struct sigaction FOldInt {};
};

} // namespace korvo::cli
