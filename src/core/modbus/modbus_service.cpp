// The Modbus server's side on the soft PLC's thread.
#include "modbus/modbus_service.h"

namespace korvo {

// The buffer for taken writes is allocated once, at the size of the mailbox's capacity, so
// Exchange can take a full queue without allocating.
TModbusService::TModbusService(TSoftAG& softAG)
    : FSoftAG(softAG), FTaken(std::make_unique<std::array<TModbusWrite, TModbusMailbox::Capacity>>()) {}

TModbusService::~TModbusService() {
    Stop();
}

std::string TModbusService::Start(const std::string& address, uint16_t port) {
    Stop();
    // Publishing before the server starts means the first clients read the present memory rather
    // than an empty image.
    Publish();
    std::string error = FServer.Start(address, port);
    if (error.empty()) {
        // The connector is added only after the server has started, so a failed Start leaves the
        // soft PLC untouched.
        FSoftAG.AddConnector(this, NOTIFY_PHASE_STEP | NOTIFY_CODE);
        FConnected = true;
    }
    return error;
}

void TModbusService::Stop() {
    FServer.Stop();
    if (FConnected) {
        FSoftAG.RemoveConnector(this);
        FConnected = false;
    }
}

bool TModbusService::Exchange() {
    // Only in the DATAREAD state is anything taken; otherwise the queued writes wait for a later
    // call.
    if (FSoftAG.Data->Cycle != DATAREAD)
        return false;
    const int n = FMailbox.Take(FTaken->data());
    for (int i = 0; i < n; ++i) {
        const TModbusWrite& w = (*FTaken)[size_t(i)];
        const uint8_t old = FSoftAG.GetMemory_IQBuf(w.Byte);
        // Only the bits in Mask change. For example, old 0xF0, Mask 0x0C and Value 0x04 give (0xF0
        // & 0xF3) | 0x04 = 0xF4.
        FSoftAG.SetMemory_IQBuf(w.Byte, uint8_t((old & ~w.Mask) | (w.Value & w.Mask)));
    }
    Publish();
    return true;
}

void TModbusService::Publish() {
    TModbusImage image;
    for (int i = 0; i < MODBUS_IMAGE_BYTES; ++i)
        image.Bytes[size_t(i)] = FSoftAG.GetMemory_IQBuf(i);
    FMailbox.Publish(image);
}

// The step that has just ended with DATAWRITE closes a cycle; Exchange then still checks the state
// itself.
void TModbusService::NotifyStep(TCycle WasCycle) {
    if (WasCycle == DATAWRITE)
        Exchange();
}

void TModbusService::NotifyCodeChange() {
    Publish();
}

std::string ParseModbusEndpoint(const std::string& text, std::string& address, uint16_t& port) {
    std::string host = "127.0.0.1", digits = text;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos || close == 1)
            return "expected [ADDR]:PORT, got '" + text + "'";
        host = text.substr(1, close - 1);
        digits = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        if (text.find(':') != colon)
            return "write an IPv6 address in brackets: [ADDR]:PORT, got '" + text + "'";
        if (colon == 0)
            return "expected [ADDR:]PORT, got '" + text + "'";
        host = text.substr(0, colon);
        digits = text.substr(colon + 1);
    }
    // At most five digits and nothing but digits keep stoul in range, and values such as "65536"
    // still fail the limit.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) > 65535)
        return "invalid port '" + digits + "' (0 to 65535)";
    address = host;
    port = uint16_t(std::stoul(digits));
    return {};
}

} // namespace korvo
