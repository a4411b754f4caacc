// The Modbus server on loopback with a running soft PLC and libmodbus clients: reads after known
// cycles, writes that drive the program, exceptions, broken and idle clients, and load.
#include "modbus/modbus_service.h"
#include "softplc_il.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

using namespace korvo;
using namespace korvo::test;
using namespace std::chrono_literals;

namespace {

// LAMP follows SW, OUTW is SETPOINT + 1, COUNT counts cycles.
const char* Program = "PROGRAM MB\nVAR\n  SW AT %IX0.0 : BOOL\n  LAMP AT %QX0.1 : BOOL\n"
                      "  SETPOINT AT %IW2 : INT\n  OUTW AT %QW2 : INT\n  COUNT AT %MW0 : INT\nEND_VAR\n"
                      "  LD SW\n  ST LAMP\n  LD SETPOINT\n  ADD 1\n  ST OUTW\n"
                      "  LD COUNT\n  ADD 1\n  ST COUNT\nEND_PROGRAM\n";

// Holding register numbers of the program's words.
constexpr int kOUTW = 1, kCOUNT = 8, kSETPOINT = 1001;
constexpr int kLAMP = 1, kSW = 1000;

class Client {
public:
    explicit Client(uint16_t port) : FCtx(modbus_new_tcp("127.0.0.1", port)) {
        modbus_set_response_timeout(FCtx, 2, 0);
        FConnected = modbus_connect(FCtx) == 0;
    }
    ~Client() {
        modbus_close(FCtx);
        modbus_free(FCtx);
    }
    bool Connected() const { return FConnected; }
    modbus_t* operator*() const { return FCtx; }
    // One holding register, or -1 with errno set.
    int Register(int address) {
        uint16_t v = 0;
        return modbus_read_registers(FCtx, address, 1, &v) == 1 ? v : -1;
    }
    int Coil(int address) {
        uint8_t v = 0;
        return modbus_read_bits(FCtx, address, 1, &v) == 1 ? v : -1;
    }

private:
    modbus_t* FCtx;
    bool FConnected = false;
};

struct Rig {
    ILMachine M;
    std::unique_ptr<TModbusService> Service;
    uint16_t Port = 0;

    bool Start() {
        if (!M.Load(Program))
            return false;
        Service = std::make_unique<TModbusService>(M.AG);
        const std::string error = Service->Start("127.0.0.1", 0);
        EXPECT_EQ(error, "");
        Port = Service->Server().Port();
        return error.empty() && Port != 0;
    }
    // What a host does for each cycle: the exchange, then the cycle.
    void Cycle() {
        Service->Exchange();
        M.RunCycle();
    }
};

// A raw TCP connection to the server.
int RawConnect(uint16_t port, int receiveBuffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Waits up to `limit` for the server to close the connection: true when it did.
bool ClosedByServer(int fd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(ModbusService, ClientsReadTheImageAfterEachCycle) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    r.M.AG.SetMemory_IQBuf(0, 1);  // SW on, from outside
    r.M.AG.SetMemory_IQBuf(2, 41); // SETPOINT 41
    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Register(kCOUNT), 0);
    EXPECT_EQ(c.Coil(kLAMP), 0); // nothing has run yet
    for (int k = 0; k < 3; ++k)
        r.Cycle();
    EXPECT_EQ(c.Register(kCOUNT), 3);
    EXPECT_EQ(c.Coil(kLAMP), 1);
    EXPECT_EQ(c.Register(kOUTW), 42);
    uint8_t in[8] = {};
    ASSERT_EQ(modbus_read_input_bits(*c, 0, 8, in), 8);
    EXPECT_EQ(in[0], 1);
    uint16_t iw[2] = {};
    ASSERT_EQ(modbus_read_input_registers(*c, 0, 2, iw), 2);
    EXPECT_EQ(iw[1], 41);
    uint16_t all[16] = {}; // %QW0..%QW14 and %MW0..%MW14 in one request
    ASSERT_EQ(modbus_read_registers(*c, 0, 16, all), 16);
    EXPECT_EQ(all[kOUTW], 42);
    EXPECT_EQ(all[kCOUNT], 3);
    // A reset clears the outputs and flags; the clients see it at once.
    r.M.AG.Reset();
    EXPECT_EQ(c.Register(kCOUNT), 0);
}

TEST(ModbusService, WritesDriveTheInputsBetweenCycles) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    ASSERT_EQ(modbus_write_bit(*c, kSW, 1), 1);
    ASSERT_EQ(modbus_write_register(*c, kSETPOINT, 99), 1);
    EXPECT_EQ(r.M.AG.Data->IBuf[0], 0); // queued, not applied while no cycle boundary passed
    r.Cycle();                          // the host's exchange applies them before the cycle
    EXPECT_EQ(c.Coil(kLAMP), 1);
    EXPECT_EQ(c.Register(kOUTW), 100);
    EXPECT_EQ(c.Coil(kSW), 1); // the input as written, through the same coil

    // Without the host's exchange the end of a cycle applies them, for the cycle after it.
    ASSERT_EQ(modbus_write_bit(*c, kSW, 0), 1);
    r.M.RunCycle();
    EXPECT_EQ(c.Coil(kLAMP), 1);
    r.M.RunCycle();
    EXPECT_EQ(c.Coil(kLAMP), 0);

    // Halted inside a cycle, nothing is applied until that cycle has ended.
    ASSERT_EQ(modbus_write_bit(*c, kSW, 1), 1);
    r.M.AG.SetMode(MM_STEP);
    r.M.AG.Clock(); // the input phase: the cycle has begun
    EXPECT_FALSE(r.Service->Exchange());
    EXPECT_EQ(r.M.AG.Data->IBuf[0], 0);
    r.M.AG.Cycle(); // to its end, which applies the write
    EXPECT_EQ(r.M.AG.Data->IBuf[0], 1);
    EXPECT_EQ(c.Coil(kLAMP), 0); // the program has not seen it yet
    r.M.AG.SetMode(MM_RUN);
    r.Cycle();
    EXPECT_EQ(c.Coil(kLAMP), 1);
    ASSERT_EQ(modbus_write_bit(*c, kSW, 0), 1);

    // Single bits of a byte written by different requests between two cycles all arrive.
    ASSERT_EQ(modbus_write_bit(*c, kSW + 3, 1), 1);
    ASSERT_EQ(modbus_write_bit(*c, kSW + 5, 1), 1);
    const uint16_t keep = 0x00FF, set = 0x0100; // mask write: %IW2's high byte := 1
    ASSERT_EQ(modbus_mask_write_register(*c, kSETPOINT, keep, set), 1);
    r.Cycle();
    EXPECT_EQ(r.M.AG.Data->IBuf[0], 0x28);
    EXPECT_EQ(c.Register(kOUTW), 0x100 + 99 + 1);
}

TEST(ModbusService, ForcedInputsStayForced) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    ASSERT_EQ(r.M.AG.Force(0, 0, TR_BOOL, 0), "");
    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    ASSERT_EQ(modbus_write_bit(*c, kSW, 1), 1);
    r.Cycle();
    EXPECT_EQ(c.Coil(kLAMP), 0);
    r.M.AG.ReleaseForce(0, 0, TR_BOOL); // the outside's last write comes back
    r.Cycle();
    EXPECT_EQ(c.Coil(kLAMP), 1);
}

TEST(ModbusService, UnmappedAddressesGetIllegalDataAddress) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    uint8_t bits[200];
    uint16_t regs[20];
    struct {
        const char* name;
        int rc;
    } cases[] = {
        {"coils past %QX15.7", modbus_read_bits(*c, 120, 9, bits)},
        {"discrete inputs at 1000", modbus_read_input_bits(*c, 1000, 1, bits)},
        {"holding register 16", modbus_read_registers(*c, 16, 1, regs)},
        {"input registers past %IW14", modbus_read_input_registers(*c, 0, 9, regs)},
        {"coil 500", modbus_write_bit(*c, 500, 1)},
        {"holding register 1008", modbus_write_register(*c, 1008, 1)},
        {"registers across the gap", modbus_write_registers(*c, 14, 3, regs)},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.rc, -1) << k.name;
    }
    // The errno of each call is gone by now: ask once more and look at it.
    errno = 0;
    EXPECT_EQ(modbus_read_registers(*c, 16, 1, regs), -1);
    EXPECT_EQ(errno, EMBXILADD);
    errno = 0;
    EXPECT_EQ(modbus_write_bit(*c, 1128, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);
    // The connection is still good.
    EXPECT_EQ(c.Register(kCOUNT), 0);
}

TEST(ModbusService, BrokenAndSilentClientsDoNotStopTheOthers) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    const int silent = RawConnect(r.Port); // connects and never sends or reads
    ASSERT_GE(silent, 0);
    const int garbage = RawConnect(r.Port);
    ASSERT_GE(garbage, 0);
    const char junk[] = "GET / HTTP/1.1\r\nHost: plc\r\n\r\n";
    ASSERT_GT(send(garbage, junk, sizeof junk - 1, MSG_NOSIGNAL), 0);
    EXPECT_TRUE(ClosedByServer(garbage, 2000ms));
    close(garbage);

    // Half a frame, then nothing: dropped once the rest is overdue.
    const int dribbler = RawConnect(r.Port);
    ASSERT_GE(dribbler, 0);
    const uint8_t half[] = {0, 1, 0, 0, 0};
    ASSERT_EQ(send(dribbler, half, sizeof half, MSG_NOSIGNAL), ssize_t(sizeof half));
    EXPECT_TRUE(ClosedByServer(dribbler, 2000ms));
    close(dribbler);

    // A client that sends requests but never reads the replies is dropped once they pile up.
    const int deaf = RawConnect(r.Port, 4096);
    ASSERT_GE(deaf, 0);
    const uint8_t read16[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 16};
    bool dropped = false;
    const auto until = std::chrono::steady_clock::now() + 5s;
    for (int i = 0; i < 2000000 && !dropped && std::chrono::steady_clock::now() < until; ++i) {
        const ssize_t n = send(deaf, read16, sizeof read16, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            dropped = true;
        if (n < 0 && !dropped) {
            pollfd p{deaf, POLLOUT, 0};
            poll(&p, 1, 20);
            if (p.revents & (POLLERR | POLLHUP))
                dropped = true;
        }
    }

    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    for (int k = 1; k <= 5; ++k) {
        r.Cycle();
        EXPECT_EQ(c.Register(kCOUNT), k);
    }
    EXPECT_TRUE(dropped) << "the server kept a client that reads nothing";
    close(deaf);
    close(silent);
    EXPECT_LE(r.Service->Server().Clients(), 2);
}

TEST(ModbusService, ConnectionsBeyondTheLimitAreClosed) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    std::vector<int> held;
    for (int i = 0; i < TModbusServer::MaxClients; ++i)
        held.push_back(RawConnect(r.Port));
    for (int i = 0; i < 200 && r.Service->Server().Clients() < TModbusServer::MaxClients; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(r.Service->Server().Clients(), TModbusServer::MaxClients);
    const int extra = RawConnect(r.Port);
    EXPECT_TRUE(ClosedByServer(extra, 2000ms));
    close(extra);
    close(held.back()); // a place comes free
    held.pop_back();
    for (int i = 0; i < 200 && r.Service->Server().Clients() == TModbusServer::MaxClients; ++i)
        std::this_thread::sleep_for(10ms);
    Client c(r.Port);
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Register(kCOUNT), 0);
    for (int fd : held)
        close(fd);
}

TEST(ModbusService, TenClientsLoseNothingAndTheCycleKeepsItsPace) {
    Rig r;
    ASSERT_TRUE(r.Start()) << r.M.Error;
    // The soft PLC on a thread of its own at a 2 ms tick on the system clock, catching up when late.
    constexpr auto tick = 2ms;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> cycles{0};
    std::thread plc([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            next += tick;
            std::this_thread::sleep_until(next);
            r.Cycle();
            ++cycles;
        }
    });
    auto rate = [&](auto&& during) {
        const uint64_t c0 = cycles;
        const auto t0 = std::chrono::steady_clock::now();
        during();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return double(cycles - c0) / s;
    };
    const double idle = rate([] { std::this_thread::sleep_for(500ms); });

    constexpr int kClients = 10, kRounds = 500; // a write and a read each round: 1,000 requests
    const int regs[kClients] = {11, 12, 13, 14, 15, 1003, 1004, 1005, 1006, 1007};
    std::atomic<int> failures{0};
    const uint64_t before = r.Service->Server().Requests();
    const auto clientsStart = std::chrono::steady_clock::now();
    const double busy = rate([&] {
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back([&, i] {
                Client c(r.Port);
                if (!c.Connected()) {
                    failures += kRounds;
                    return;
                }
                for (int k = 1; k <= kRounds; ++k) {
                    if (modbus_write_register(*c, regs[i], uint16_t(k)) != 1)
                        ++failures;
                    const int v = c.Register(regs[i]);
                    if (v < 0 || v > k)
                        ++failures;
                }
            });
        for (auto& t : clients)
            t.join();
    });
    const double clientSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - clientsStart).count();
    RecordProperty("cycles_per_second_idle", std::to_string(idle));
    RecordProperty("cycles_per_second_with_clients", std::to_string(busy));
    RecordProperty("requests_per_second", std::to_string(double(kClients) * 2 * kRounds / clientSeconds));
    std::this_thread::sleep_for(20ms); // a few cycles for the last writes
    stop = true;
    plc.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(r.Service->Server().Requests() - before, uint64_t(kClients) * 2 * kRounds);
    EXPECT_EQ(r.Service->Server().Refused(), 0u);
    for (int reg : regs) {
        const int32_t byte = reg >= 1000 ? 2 * (reg - 1000) : FIRSTM + 2 * (reg - 8);
        EXPECT_EQ(r.M.AG.GetMemory_IQBuf(byte) | r.M.AG.GetMemory_IQBuf(byte + 1) << 8, kRounds) << reg;
    }
    EXPECT_GT(idle, 0.0);
    EXPECT_NEAR(busy / idle, 1.0, 0.10) << "idle " << idle << " cycles/s, with clients " << busy;
}

TEST(ModbusService, StartReportsWhyItCannotListen) {
    ILMachine m;
    ASSERT_TRUE(m.Load(Program)) << m.Error;
    TModbusService first(m.AG), second(m.AG);
    ASSERT_EQ(first.Start("127.0.0.1", 0), "");
    const uint16_t port = first.Server().Port();
    EXPECT_EQ(second.Start("127.0.0.1", port),
              "cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use");
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(second.Start("no.such.host.invalid", 0).rfind("unknown address 'no.such.host.invalid': ", 0),
              0u);
    EXPECT_EQ(m.AG.ConnectorCount(), 1u); // only the running one is a connector
    first.Stop();
    EXPECT_EQ(m.AG.ConnectorCount(), 0u);
    EXPECT_FALSE(first.Running());
}

TEST(ModbusService, EndpointsAreParsed) {
    struct {
        const char* text;
        const char* address;
        int port;
        const char* error;
    } cases[] = {
        {"1502", "127.0.0.1", 1502, ""},
        {"0.0.0.0:502", "0.0.0.0", 502, ""},
        {"localhost:1502", "localhost", 1502, ""},
        {"[::1]:1502", "::1", 1502, ""},
        {"::1:1502", "", 0, "write an IPv6 address in brackets: [ADDR]:PORT, got '::1:1502'"},
        {"70000", "", 0, "invalid port '70000' (0 to 65535)"},
        {"host:", "", 0, "invalid port '' (0 to 65535)"},
        {":1502", "", 0, "expected [ADDR:]PORT, got ':1502'"},
        {"[]:1", "", 0, "expected [ADDR]:PORT, got '[]:1'"},
        {"12ab", "", 0, "invalid port '12ab' (0 to 65535)"},
    };
    for (const auto& c : cases) {
        std::string address;
        uint16_t port = 0;
        EXPECT_EQ(ParseModbusEndpoint(c.text, address, port), c.error) << c.text;
        EXPECT_EQ(address, c.address) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}
