// The Modbus server coupled to the soft PLC. Between two cycles (at the end of each cycle, and
// whenever the host calls Exchange while no cycle is under way) the soft PLC's thread applies
// the writes clients queued, as outside writes like those of the plant models (so forcing still wins), and
// publishes the image the clients read. Registered as a connector only while the server runs.
#pragma once

#include "modbus/modbus_mailbox.h"
#include "modbus/modbus_server.h"
#include "softplc/soft_plc.h"

#include <array>
#include <memory>
#include <string>

namespace korvo {

class TModbusService final : private ISoftAGConnector {
public:
    explicit TModbusService(TSoftAG& softAG);
    ~TModbusService();
    TModbusService(const TModbusService&) = delete;
    TModbusService& operator=(const TModbusService&) = delete;

    // Starts serving on address:port ("" means 127.0.0.1; port 0 any free port). "" on success,
    // else the reason; a server already running is stopped first.
    std::string Start(const std::string& address, uint16_t port);
    void Stop();
    bool Running() const { return FServer.Running(); }
    const TModbusServer& Server() const { return FServer; }

    // Between cycles (no cycle begun and unfinished): applies the queued client writes, then
    // publishes the image, and returns true. Inside a cycle (halted in step mode) does nothing.
    // Hosts call it before each cycle, and while the soft PLC is stopped on a timer of their
    // own; the end of every cycle calls it too. Soft PLC thread only; allocates nothing.
    bool Exchange();

private:
    void Publish();

    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyStep(TCycle WasCycle) override;
    void NotifyCycle() override {}
    void NotifyCodeChange() override;

    TSoftAG& FSoftAG;
    TModbusMailbox FMailbox;
    TModbusServer FServer{FMailbox};
    bool FConnected = false;
    std::unique_ptr<std::array<TModbusWrite, TModbusMailbox::Capacity>> FTaken;
};

// "[ADDR:]PORT" as given to --modbus: ADDR may be a name, an IPv4 address or an IPv6 address in
// brackets; without it 127.0.0.1. "" on success, else what is wrong.
std::string ParseModbusEndpoint(const std::string& text, std::string& address, uint16_t& port);

} // namespace korvo
