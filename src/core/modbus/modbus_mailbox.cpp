// The exchange between the Modbus server thread and the soft PLC.
#include "modbus/modbus_mailbox.h"

namespace korvo {

TModbusImage TModbusMailbox::Image() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FImage;
}

bool TModbusMailbox::Post(const TModbusWrite* writes, int count) {
    std::lock_guard<std::mutex> lock(FLock);
    // count > Capacity - FCount cannot overflow the way FCount + count could; a count of 0 posts
    // nothing and succeeds.
    if (count < 0 || count > Capacity - FCount)
        return false;
    for (int i = 0; i < count; ++i)
        FQueue[size_t((FHead + FCount + i) % Capacity)] = writes[i];
    FCount += count;
    return true;
}

int TModbusMailbox::Take(TModbusWrite* out) {
    std::lock_guard<std::mutex> lock(FLock);
    const int n = FCount;
    for (int i = 0; i < n; ++i)
        out[i] = FQueue[size_t((FHead + i) % Capacity)];
    // The ring is empty afterwards; FHead just moves on to where the next write lands.
    FHead = (FHead + n) % Capacity;
    FCount = 0;
    return n;
}

void TModbusMailbox::Publish(const TModbusImage& image) {
    std::lock_guard<std::mutex> lock(FLock);
    FImage = image;
}

void TModbusMailbox::Clear() {
    std::lock_guard<std::mutex> lock(FLock);
    // Drops the queued writes; the published image stays.
    FHead = FCount = 0;
}

} // namespace korvo
