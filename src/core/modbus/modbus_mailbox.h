// What the Modbus server thread and the soft PLC's thread hand each other: the image published
// after each cycle and a bounded queue of client writes. Both sides hold the lock only to copy.
#pragma once

#include "modbus/modbus_map.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace korvo {

class TModbusMailbox {
public:
    // Queued writes the mailbox holds at most: a few thousand requests between two cycles.
    static constexpr int Capacity = 4096;

    // Server side. The image after the last exchange.
    TModbusImage Image() const;
    // Queues the writes of one request, all or none: false when they do not fit.
    bool Post(const TModbusWrite* writes, int count);

    // The soft PLC's side. Moves every queued write into `out` (Capacity entries), oldest first;
    // returns how many.
    int Take(TModbusWrite* out);
    void Publish(const TModbusImage& image);
    // Empties the queue (the server stopped).
    void Clear();

private:
    mutable std::mutex FLock;
    TModbusImage FImage;
    std::array<TModbusWrite, Capacity> FQueue{};
    int FHead = 0;  // oldest entry
    int FCount = 0; // entries in use
};

} // namespace korvo
