// The Modbus TCP server on libmodbus: one listening context, poll over the clients, one request
// per readable client and round, replies built by libmodbus from tables filled from the image.
#include "modbus/modbus_server.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace korvo {

namespace {

// A request's bytes must follow each other within this time, or the connection is dropped: a
// client that dribbles a frame out holds up the other clients at most this long per byte.
constexpr uint32_t kByteTimeoutUs = 100'000;

// The highest address + 1 of a table, for the size of libmodbus's reply tables.
int TableEnd(TModbusTable table) {
    // Scans every area of the table and keeps the largest First + Count, so the libmodbus table
    // reaches the highest mapped address even when the areas leave gaps between them. A table with
    // no area gets size 0. For example, coil areas with First 0 and Count 16, and First 1000 and
    // Count 8, give 1008. Addresses in a gap exist in the table, but Fill never writes them.
    int end = 0;
    for (const TModbusArea& a : ModbusAreas())
        if (a.Table == table)
            end = std::max(end, int(a.First) + int(a.Count));
    return end;
}

std::string Endpoint(const std::string& address, uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// Reads the current flags and adds O_NONBLOCK; if F_GETFL fails, the descriptor is left as it is.
// The listening socket needs this so the accept loop in Run ends when accept4 fails with an empty
// backlog, instead of blocking the server thread.
void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

// Holds the libmodbus mapping that modbus_reply answers from and a request buffer of the largest
// TCP ADU. Map stays null if modbus_mapping_new fails, and Serve then turns every client away.
struct TModbusResponder::TTables {
    modbus_mapping_t* Map = nullptr;
    uint8_t Request[MODBUS_TCP_MAX_ADU_LENGTH] = {};

    // modbus_mapping_new takes coils, discrete inputs, holding registers and input registers in
    // that order, so holding registers come third here.
    TTables()
        : Map(modbus_mapping_new(TableEnd(TModbusTable::Coils), TableEnd(TModbusTable::DiscreteInputs),
                                 TableEnd(TModbusTable::HoldingRegisters),
                                 TableEnd(TModbusTable::InputRegisters))) {}
    ~TTables() {
        if (Map)
            modbus_mapping_free(Map);
    }

    // Copies every mapped address from the image into the matching libmodbus table just before a
    // reply, so the reply shows the image published last. A bit becomes one byte of 0 or 1, as
    // libmodbus stores bits. modbus_reply may store a client's write values into these tables, but
    // the next Fill overwrites them from the image. The tables therefore never keep values of
    // their own at mapped addresses.
    void Fill(const TModbusImage& image) {
        for (const TModbusArea& a : ModbusAreas())
            for (uint16_t i = 0; i < a.Count; ++i) {
                // TableEnd sized each table to at least First + Count of every area of that table,
                // so this index stays inside the table.
                const uint16_t at = uint16_t(a.First + i);
                switch (a.Table) {
                case TModbusTable::Coils:
                    Map->tab_bits[at] = ModbusBit(image, a.Table, at);
                    break;
                case TModbusTable::DiscreteInputs:
                    Map->tab_input_bits[at] = ModbusBit(image, a.Table, at);
                    break;
                case TModbusTable::HoldingRegisters:
                    Map->tab_registers[at] = ModbusRegister(image, a.Table, at);
                    break;
                case TModbusTable::InputRegisters:
                    Map->tab_input_registers[at] = ModbusRegister(image, a.Table, at);
                    break;
                }
            }
    }
};

TModbusResponder::TModbusResponder() : FTables(std::make_unique<TTables>()) {}

TModbusResponder::~TModbusResponder() = default;

// Returns false without reading when the mapping could not be allocated, which makes Run close the
// client. The buffer is cleared each time so no bytes of a longer earlier request stay behind a
// shorter one.
bool TModbusResponder::Serve(modbus_t* ctx, TModbusMailbox& mailbox) {
    if (!FTables->Map)
        return false;
    uint8_t* req = FTables->Request;
    std::memset(req, 0, sizeof FTables->Request);
    // Waits on the context's current socket, bounded by the indication and byte timeouts that
    // Start set. A negative result covers a closed peer, a timeout and a broken frame alike, and
    // every one of them closes the connection.
    const int length = modbus_receive(ctx, req);
    if (length < 0)
        return false;
    if (length == 0) // an indication libmodbus itself ignores
        return true;
    // The plan checks the function, quantities and addresses before libmodbus builds any reply, so
    // modbus_reply only sees requests the map accepts.
    const TModbusPlan plan = PlanModbusRequest(req, length);
    switch (plan.Kind) {
    case TModbusPlan::Malformed:
        return false;
    case TModbusPlan::Exception:
        // Exceptions count as requests too, so Requests counts every answered frame, not just
        // successful ones.
        FRequests.fetch_add(1, std::memory_order_relaxed);
        return modbus_reply_exception(ctx, req, plan.Code) > 0;
    case TModbusPlan::Reply:
        break;
    }
    FRequests.fetch_add(1, std::memory_order_relaxed);
    // Writes are queued before the reply is sent, but the soft PLC applies them only at its next
    // exchange. When Post refuses them, the client gets "server busy" and Refused counts the
    // request.
    if (plan.WriteCount > 0 && !mailbox.Post(plan.Writes.data(), plan.WriteCount)) {
        FRefused.fetch_add(1, std::memory_order_relaxed);
        return modbus_reply_exception(ctx, req, MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY) > 0;
    }
    // The image read here comes from the last Publish, so values written by this very request show
    // in replies only after the soft PLC has applied them and published again.
    FTables->Fill(mailbox.Image());
    return modbus_reply(ctx, req, length, FTables->Map) > 0;
}

TModbusServer::TModbusServer(TModbusMailbox& mailbox) : FMailbox(mailbox) {}

TModbusServer::~TModbusServer() {
    Stop();
}

// Any running server is stopped first, so calling Start again moves the server to the new
// endpoint.
std::string TModbusServer::Start(const std::string& addressIn, uint16_t port) {
    Stop();
    const std::string address = addressIn.empty() ? std::string("127.0.0.1") : addressIn;
    const std::string where = Endpoint(address, port);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    // getaddrinfo only checks that the address resolves, so its own error text can be returned.
    // The result is freed at once, because libmodbus resolves the address itself.
    if (const int rc = getaddrinfo(address.c_str(), nullptr, &hints, &found); rc != 0)
        return "unknown address '" + address + "': " + gai_strerror(rc);
    freeaddrinfo(found);

    const std::string service = std::to_string(port);
    FCtx = modbus_new_tcp_pi(address.c_str(), service.c_str());
    if (!FCtx)
        return "cannot listen on " + where + ": " + modbus_strerror(errno);
    // The byte and indication timeouts bound how long one modbus_receive can hold the thread. A
    // client that poll reported readable but that sends nothing, or sends slowly, delays the round
    // by about 100 ms at most per wait.
    modbus_set_byte_timeout(FCtx, 0, kByteTimeoutUs);
    modbus_set_indication_timeout(FCtx, 0, kByteTimeoutUs);
    modbus_set_response_timeout(FCtx, 0, 1000);
    // errno is cleared first, so a failure that sets no errno is reported as EADDRNOTAVAIL rather
    // than as a stale error from an earlier call.
    errno = 0;
    FListen = modbus_tcp_pi_listen(FCtx, MaxClients);
    if (FListen < 0) {
        const int err = errno ? errno : EADDRNOTAVAIL;
        modbus_free(FCtx);
        FCtx = nullptr;
        return "cannot listen on " + where + ": " + std::strerror(err);
    }
    SetNonBlocking(FListen);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // With port 0 the system picks a free port. getsockname reads back the port actually bound,
    // for IPv4 or IPv6. If it fails, or the family is neither, FPort keeps the port that was asked
    // for.
    FPort = port;
    if (getsockname(FListen, reinterpret_cast<sockaddr*>(&bound), &len) == 0) {
        if (bound.ss_family == AF_INET)
            FPort = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        else if (bound.ss_family == AF_INET6)
            FPort = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    }
    FAddress = address;
    // The pipe is the wake-up channel: Stop writes one byte to FWake[1], and Run leaves its loop
    // when poll sees FWake[0] readable. On failure, Stop frees the context and closes the
    // listening socket opened above.
    if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        Stop();
        return "cannot listen on " + where + ": " + std::strerror(err);
    }
    // The thread takes no signals: Ctrl+C and the like go to the program's own threads, which
    // are the ones waiting for them.
    sigset_t all, old;
    // A new thread inherits the mask of the thread that creates it, so blocking everything around
    // the constructor gives only the server thread a full mask. The caller's own mask is restored
    // right after.
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    FThread = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return {};
}

// Each resource is released only if it is held, and each handle is then reset, so Stop also works
// when nothing runs and a second call does nothing more. The thread is joined first, so nothing is
// closed while Run still uses it.
void TModbusServer::Stop() {
    if (FThread.joinable()) {
        const char byte = 1;
        // The result is ignored: the pipe is non-blocking, and a byte already waiting in it wakes
        // poll just as well.
        [[maybe_unused]] const ssize_t n = write(FWake[1], &byte, 1);
        FThread.join();
    }
    for (int& fd : FWake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    if (FListen >= 0) {
        close(FListen);
        FListen = -1;
    }
    if (FCtx) {
        // The context still holds the socket of the last client Run served, which Run closes
        // itself. It is detached before the context is freed.
        modbus_set_socket(FCtx, -1);
        modbus_free(FCtx);
        FCtx = nullptr;
    }
    FClients = 0;
    FRate = 0;
    FMailbox.Clear();
}

// Each round waits up to 250 ms on the wake pipe, the listener and every client. It then refreshes
// the rate, serves one request per client with an event, and accepts new connections. The timeout
// lets the rate update even when no traffic arrives.
void TModbusServer::Run() {
    using Clock = std::chrono::steady_clock;
    std::vector<int> clients;
    std::vector<pollfd> fds;
    clients.reserve(MaxClients);
    fds.reserve(MaxClients + 2);
    Clock::time_point rateStart = Clock::now();
    // FRequests is never reset, so the first rate is measured from the count at the start of this
    // run.
    uint64_t rateCount = Requests();
    for (;;) {
        fds.clear();
        fds.push_back(pollfd{FWake[0], POLLIN, 0});
        fds.push_back(pollfd{FListen, POLLIN, 0});
        for (int c : clients)
            fds.push_back(pollfd{c, POLLIN, 0});
        const int n = poll(fds.data(), fds.size(), 250);

        const Clock::time_point now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - rateStart).count();
        // After at least one second, the rate is the number of requests since the last update,
        // scaled to one second. For example, 1500 requests in 1250 ms give 1500 * 1000 / 1250 =
        // 1200. The update comes before the poll result is checked, so it also happens on
        // timeouts.
        if (ms >= 1000) {
            const uint64_t count = Requests();
            FRate = uint32_t((count - rateCount) * 1000 / uint64_t(ms));
            rateCount = count;
            rateStart = now;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe ends the loop before clients are served, so Stop never waits
        // for a round of requests.
        if (fds[0].revents)
            break;
        // Walks the clients backwards so erasing clients[i] does not shift those still to visit.
        // fds[i + 2] matches clients[i] because the pipe and the listener take entries 0 and 1,
        // and new clients are appended only after this walk. Hang-up, error and invalid events are
        // served too, so Serve fails on them and the client is closed.
        for (size_t i = clients.size(); i-- > 0;) {
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
                continue;
            // One context serves every client by being pointed at each client's socket just before
            // its request.
            modbus_set_socket(FCtx, clients[i]);
            if (!FResponder.Serve(FCtx, FMailbox)) {
                close(clients[i]);
                clients.erase(clients.begin() + long(i));
            }
        }
        // Accepts until accept4 fails, which on the non-blocking listener happens once the backlog
        // is empty, so a burst of connections is taken in one round. A connection beyond
        // MaxClients is accepted and closed at once, which its client sees as a closed connection.
        for (bool more = fds[1].revents & POLLIN; more;) {
            const int fd = accept4(FListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            more = fd >= 0;
            if (fd >= 0) {
                if (int(clients.size()) >= MaxClients) {
                    close(fd);
                } else {
                    const int one = 1;
                    // Each reply is small, and a client waits for it before sending again, so
                    // Nagle's delay is turned off.
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    // A client waits for each reply; one that lets replies pile up is cut off
                    // when this much is unread instead of holding kernel memory.
                    const int sendBuffer = 64 * 1024;
                    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
                    clients.push_back(fd);
                }
            }
        }
        // The count is stored after every round so other threads can read it through Clients.
        FClients = int(clients.size());
    }
    // Clients still open when the loop ends are closed here; the listener, the pipe and the
    // context are left to Stop.
    for (int c : clients)
        close(c);
    FClients = 0;
}

} // namespace korvo
