// The Modbus TCP server: listens on one address, serves any number of clients (up to MaxClients)
// on a thread of its own and answers from the image in the mailbox; client writes go into the
// mailbox's queue for the soft PLC to apply between cycles. Nothing here touches the soft PLC,
// so a slow or broken client can delay other clients at worst, never a cycle.
#pragma once

#include "modbus/modbus_mailbox.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct _modbus;

namespace korvo {

// Answers one client's requests: reads a request from the context's socket, plans it, queues its
// writes and sends the reply. Owns the reply tables it fills from the image for every request.
class TModbusResponder {
public:
    TModbusResponder();
    ~TModbusResponder();
    TModbusResponder(const TModbusResponder&) = delete;
    TModbusResponder& operator=(const TModbusResponder&) = delete;

    // Serves one request waiting on the context's socket. False when the connection must be
    // closed: the peer closed it, the frame was malformed or arrived too slowly, or the reply
    // could not be sent at once (a client that does not read its replies).
    bool Serve(_modbus* ctx, TModbusMailbox& mailbox);

    uint64_t Requests() const { return FRequests.load(std::memory_order_relaxed); }
    // Write requests refused with "server busy" because the queue was full.
    uint64_t Refused() const { return FRefused.load(std::memory_order_relaxed); }

private:
    struct TTables;
    std::unique_ptr<TTables> FTables;
    std::atomic<uint64_t> FRequests{0};
    std::atomic<uint64_t> FRefused{0};
};

class TModbusServer {
public:
    static constexpr int MaxClients = 32;
    static constexpr uint16_t DefaultPort = 1502;

    explicit TModbusServer(TModbusMailbox& mailbox);
    ~TModbusServer();
    TModbusServer(const TModbusServer&) = delete;
    TModbusServer& operator=(const TModbusServer&) = delete;

    // Listens on address:port (port 0: any free port; Port() tells which) and starts serving.
    // "" on success, else the reason, e.g. "cannot listen on 127.0.0.1:502: Permission denied".
    std::string Start(const std::string& address, uint16_t port);
    // Closes every connection and the listening socket; returns when the thread has ended.
    void Stop();

    bool Running() const { return FThread.joinable(); }
    const std::string& Address() const { return FAddress; }
    uint16_t Port() const { return FPort; }
    int Clients() const { return FClients.load(std::memory_order_relaxed); }
    uint64_t Requests() const { return FResponder.Requests(); }
    uint64_t Refused() const { return FResponder.Refused(); }
    // Requests answered during the last whole second (updated once a second while running).
    uint32_t RequestsPerSecond() const { return FRate.load(std::memory_order_relaxed); }

private:
    void Run();

    TModbusMailbox& FMailbox;
    TModbusResponder FResponder;
    _modbus* FCtx = nullptr;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::thread FThread;
    std::string FAddress;
    uint16_t FPort = 0;
    std::atomic<int> FClients{0};
    std::atomic<uint32_t> FRate{0};
};

} // namespace korvo
