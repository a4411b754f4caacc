// The Modbus server's request handling. Input: the bytes a client sends on one connection. They
// are served the way the server serves a connection (libmodbus reads each frame, the request is
// planned, its writes queued, the reply sent) until the connection ends or is dropped; then the
// queued writes must lie inside the outside view and change at least one bit each.
#include "modbus/modbus_mailbox.h"
#include "modbus/modbus_server.h"

#include <modbus.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace korvo;

namespace {

void Drain(int fd) {
    char buf[4096];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    if (size > 0 && send(fds[1], data, size, MSG_NOSIGNAL) != ssize_t(size)) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    shutdown(fds[1], SHUT_WR);

    static TModbusResponder responder;
    static TModbusMailbox mailbox;
    static TModbusWrite taken[TModbusMailbox::Capacity];
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 1502);
    modbus_set_byte_timeout(ctx, 0, 1000);
    modbus_set_indication_timeout(ctx, 0, 1000);
    modbus_set_response_timeout(ctx, 0, 1000);
    modbus_set_socket(ctx, fds[0]);
    TModbusImage image;
    for (int i = 0; i < MODBUS_IMAGE_BYTES; ++i)
        image.Bytes[size_t(i)] = uint8_t(i * 37);
    mailbox.Publish(image);
    for (size_t served = 0; served <= size && responder.Serve(ctx, mailbox); ++served) {
        Drain(fds[1]);
        const int n = mailbox.Take(taken);
        for (int i = 0; i < n; ++i)
            if (taken[i].Byte >= MODBUS_IMAGE_BYTES || taken[i].Mask == 0 || (taken[i].Value & ~taken[i].Mask)) {
                std::fprintf(stderr, "fuzz: write outside the view or without bits: %d %02X %02X\n", taken[i].Byte,
                             taken[i].Mask, taken[i].Value);
                std::abort();
            }
    }
    mailbox.Take(taken);
    modbus_set_socket(ctx, -1);
    modbus_free(ctx);
    close(fds[0]);
    close(fds[1]);
    return 0;
}
