// korvo-cli run --modbus / --realtime: a real-time run that a Modbus client drives over loopback
// and Ctrl+C ends cleanly.
#include "process.h"

#include <modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// posix_spawn gets environ so the spawned korvo-cli inherits this test's environment.
extern char** environ;

using korvo::test::RunProcess;
using namespace std::chrono_literals;

namespace {

// The path ends in a slash, so a fixture name such as "plant.il" is simply appended to it.
const std::string kFix = KORVO_TEST_DATA_DIR "/run/";

// korvo-cli started in the background with its standard output and error on pipes.
class Child {
public:
    // The executable and the "run" subcommand go in front of the caller's arguments. The write
    // ends of two pipes become the child's descriptors 1 and 2. The read ends stay with this
    // object as FOut and FErr. If posix_spawn fails, FPid is -1 and Started() reports false.
    explicit Child(std::vector<std::string> args) {
        args.insert(args.begin(), {KORVO_CLI, "run"});
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        // The child closes its copies of the read ends, so it holds only the write ends.
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addclose(&fa, err[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&FPid, KORVO_CLI, &fa, nullptr, argv.data(), environ) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops its write ends, so the child is the only writer, and reads see end of
        // file once the child has exited.
        close(out[1]);
        close(err[1]);
        FOut = out[0];
        FErr = err[0];
    }
    // The child is killed and reaped here only when Stop has not already collected it, so a test
    // that stops at a failed ASSERT leaves no process behind.
    ~Child() {
        if (FPid > 0 && !FDone) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FOut);
        close(FErr);
    }
    // Standard error up to its first line end (waits at most `limit`).
    std::string ErrLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        char c;
        // Each poll waits at most 50 ms, so the whole loop stays close to `limit`. Bytes are read
        // one at a time so nothing after the first newline is taken from the pipe. On timeout the
        // partial line is returned.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{FErr, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            // End of file (read returns 0) or a read error ends the line just as a newline does;
            // the newline itself is never added.
            if (read(FErr, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }
    // Sends the signal and waits (at most `limit`) for the exit code; -1 when it did not end.
    int Stop(int sig, std::chrono::milliseconds limit) {
        kill(FPid, sig);
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            // The child is polled with WNOHANG every 10 ms. A death by signal is reported as 128
            // plus the signal number, e.g. 130 for an unhandled SIGINT, so a test expecting 0 can
            // tell a clean exit from a kill.
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FDone = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    std::string Out() {
        std::string s;
        char buf[512];
        // The descriptor is made non-blocking, so the loop drains only what is already in the
        // pipe. It stops at end of file or on EAGAIN instead of hanging. It is meant to be called
        // after Stop.
        fcntl(FOut, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(FOut, buf, sizeof buf)) > 0;)
            s.append(buf, size_t(n));
        return s;
    }
    bool Started() const { return FPid > 0; }

private:
    pid_t FPid = -1;
    int FOut = -1, FErr = -1;
    bool FDone = false;
};

} // namespace

TEST(CliRunModbus, ClientDrivesTheRunAndCtrlCEndsIt) {
    // Port 0 makes the server take a free port; the real one is parsed from its first line on
    // standard error.
    Child cli({"--modbus", "127.0.0.1:0", "--tick", "5", "--print", "%QX0.1", "--print", "LevelCopy",
               kFix + "plant.il"});
    ASSERT_TRUE(cli.Started());
    const std::string line = cli.ErrLine(5000ms);
    const std::string prefix = "korvo-cli run: Modbus server listening on 127.0.0.1:";
    // rfind with position 0 only matches at the start, so this checks that the line begins with
    // the prefix.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    const int port = std::stoi(line.substr(prefix.size()));

    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    modbus_set_response_timeout(ctx, 2, 0);
    ASSERT_EQ(modbus_connect(ctx), 0);
    EXPECT_EQ(modbus_write_bit(ctx, 1000, 1), 1);        // Start (%IX0.0)
    EXPECT_EQ(modbus_write_register(ctx, 1001, 777), 1); // Level (%IW2)
    // Motor (%QX0.1) follows Start after the 25 ms on-delay.
    uint8_t motor = 0;
    // Polls up to 200 times 10 ms, i.e. 2 s, reading one coil at address 1, and leaves as soon as
    // it reads 1.
    for (int i = 0; i < 200 && motor == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        ASSERT_EQ(modbus_read_bits(ctx, 1, 1, &motor), 1);
    }
    EXPECT_EQ(motor, 1);
    modbus_close(ctx);
    modbus_free(ctx);

    // Exit code 0 after SIGINT shows the run ended normally; the --print values are written only
    // then.
    EXPECT_EQ(cli.Stop(SIGINT, 5000ms), 0);
    // LevelCopy shows the 777 the client wrote, so the values printed at exit come from the
    // running program.
    EXPECT_EQ(cli.Out(), "%QX0.1 = 1\nLevelCopy = 777\n");
}

TEST(CliRunModbus, CtrlCEndsALongTickAtOnce) {
    Child cli({"--modbus", "127.0.0.1:0", "--tick", "60000", "--print", "Count", kFix + "plant.il"});
    ASSERT_TRUE(cli.Started());
    // Only the start of the server matters here, not the port.
    ASSERT_NE(cli.ErrLine(5000ms), "");
    std::this_thread::sleep_for(200ms); // cycle 1 runs at once, cycle 2 would in a minute
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(cli.Stop(SIGINT, 5000ms), 0);
    // A bound of 3 s, far below the 60 s tick, shows the interrupt ends the wait for the next
    // cycle.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s); // not after the minute's tick
    // Count = 1 confirms that only the first cycle ran before the interrupt.
    EXPECT_EQ(cli.Out(), "Count = 1\n");
}

TEST(CliRunModbus, RealtimeRunsTheGivenCyclesOnTheSystemClock) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = RunProcess(KORVO_CLI, {"run", "--realtime", "--cycles", "6", "--tick", "20", "--set", "%IX0.0=1",
                                    "--print", "%QX0.1", "--print", "Count", kFix + "plant.il"});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Six cycles at 20 ms put the sixth at 100 ms after the first, which is why the wall time must
    // be at least 100 ms.
    EXPECT_EQ(r.out, "%QX0.1 = 1\nCount = 6\n"); // 100 ms passed: the 25 ms delay is over
    EXPECT_GE(ms.count(), 100);
}

TEST(CliRunModbus, BadEndpointsAreRefused) {
    struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--modbus", "70000"}, "korvo-cli run: invalid port '70000' (0 to 65535)\n"},
        {{"--modbus"}, "korvo-cli run: --modbus needs [ADDR:]PORT\n"},
        {{"--modbus", "no.such.host.invalid:1502"},
         "korvo-cli run: unknown address 'no.such.host.invalid': "},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The case without a value has one argument, so no source file is appended and "--modbus"
        // stays the last word.
        if (c.args.size() > 1)
            args.push_back(kFix + "plant.il");
        auto r = RunProcess(KORVO_CLI, args, {}, 10);
        EXPECT_EQ(r.exitCode, 3) << c.err;
        // Only the start of the message is compared, because for the unknown host the resolver's
        // own text follows.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
}
