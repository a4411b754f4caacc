// The Modbus address map and the answer planned for each kind of request.
#include "modbus/modbus_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo;

namespace {

using T = TModbusTable;

// A Modbus TCP frame around a PDU: transaction 1, protocol 0, the right length, unit 1.
std::vector<uint8_t> Frame(std::vector<uint8_t> pdu) {
    // The MBAP length counts the unit id as well as the PDU. For example, Pdu(3, {0, 1}) has 5
    // bytes, giving length 6 and the header {0, 1, 0, 0, 0, 6, 1}.
    const size_t len = pdu.size() + 1;
    std::vector<uint8_t> adu = {0, 1, 0, 0, uint8_t(len >> 8), uint8_t(len), 1};
    adu.insert(adu.end(), pdu.begin(), pdu.end());
    return adu;
}

// The function code comes first, then each word big-endian, then the raw tail, such as a byte
// count and data. For example, Pdu(5, {3, 0xFF00}) gives {5, 0, 3, 0xFF, 0x00}.
std::vector<uint8_t> Pdu(uint8_t function, std::initializer_list<uint16_t> words,
                         std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> pdu = {function};
    for (uint16_t w : words) {
        pdu.push_back(uint8_t(w >> 8));
        pdu.push_back(uint8_t(w));
    }
    pdu.insert(pdu.end(), tail.begin(), tail.end());
    return pdu;
}

// Renders the first WriteCount planned writes as "byte:mask/value" in hex, separated by spaces, so
// one string comparison checks all of them at once. For example, setting bit 3 of byte 16 reads
// "16:08/08".
std::string Writes(const TModbusPlan& p) {
    std::string s;
    char buf[32];
    for (int i = 0; i < p.WriteCount; ++i) {
        const TModbusWrite& w = p.Writes[size_t(i)];
        std::snprintf(buf, sizeof buf, "%s%d:%02X/%02X", i ? " " : "", w.Byte, w.Mask, w.Value);
        s += buf;
    }
    return s;
}

struct PlanCase {
    const char* name;
    std::vector<uint8_t> pdu;
    TModbusPlan::TKind kind;
    uint8_t code;
    const char* writes; // "byte:mask/value ..."
};

// Addr, Value and Function are the Modbus exception codes for illegal data address, illegal data
// value and illegal function.
constexpr auto R = TModbusPlan::Reply;
constexpr auto E = TModbusPlan::Exception;
constexpr uint8_t Addr = 2, Value = 3, Function = 1;

} // namespace

// From the expected writes: coils 0 to 127 land in bytes from 16 on, and coil 1000 upward in bytes
// from 0. Holding registers 0 to 7 start at byte 16, 8 to 15 at byte 32, and 1000 upward at byte
// 0. A register is stored low byte first, so register 9 holding 0x1234 writes 34 to byte 34 and 12
// to byte 35. For the mask write, AND 0xFFF0 with OR 0x0005 touches only the low byte, giving mask
// 0F and value 05.
TEST(ModbusMap, RequestsArePlannedByFunctionQuantityAndAddress) {
    const std::vector<PlanCase> cases = {
        // Reads: the whole of each area, one past it, and quantities the protocol forbids.
        {"coils %QX", Pdu(1, {0, 128}), R, 0, ""},
        {"coils past %QX15.7", Pdu(1, {0, 129}), E, Addr, ""},
        {"coils %IX at the offset", Pdu(1, {1000, 128}), R, 0, ""},
        {"coil before the offset", Pdu(1, {999, 2}), E, Addr, ""},
        {"coils, none", Pdu(1, {0, 0}), E, Value, ""},
        {"coils, too many", Pdu(1, {0, 2001}), E, Value, ""},
        {"discrete inputs %IX", Pdu(2, {0, 128}), R, 0, ""},
        {"discrete input 128", Pdu(2, {128, 1}), E, Addr, ""},
        {"input registers %IW", Pdu(4, {0, 8}), R, 0, ""},
        {"input register 8", Pdu(4, {8, 1}), E, Addr, ""},
        {"holding registers %QW then %MW", Pdu(3, {0, 16}), R, 0, ""},
        {"holding register 16", Pdu(3, {15, 2}), E, Addr, ""},
        {"holding registers %IW", Pdu(3, {1000, 8}), R, 0, ""},
        {"holding registers, too many", Pdu(3, {0, 126}), E, Value, ""},
        {"address wraps past 65535", Pdu(3, {65535, 2}), E, Addr, ""},
        // Single writes.
        {"coil %QX0.3 on", Pdu(5, {3, 0xFF00}), R, 0, "16:08/08"},
        {"coil %IX1.1 off", Pdu(5, {1009, 0}), R, 0, "1:02/00"},
        {"coil value neither on nor off", Pdu(5, {3, 0x1234}), E, Value, ""},
        {"coil 128", Pdu(5, {128, 0xFF00}), E, Addr, ""},
        {"register %MW2", Pdu(6, {9, 0x1234}), R, 0, "34:FF/34 35:FF/12"},
        {"register %IW2", Pdu(6, {1001, 0xABCD}), R, 0, "2:FF/CD 3:FF/AB"},
        {"register 16", Pdu(6, {16, 1}), E, Addr, ""},
        // Multiple writes: bits merge per byte, registers cross from %QW into %MW.
        {"coils %IX0.0..%IX1.1", Pdu(15, {1000, 10}, {2, 0xFF, 0x01}), R, 0, "0:FF/FF 1:03/01"},
        {"coils, byte count wrong", Pdu(15, {1000, 10}, {1, 0xFF}), E, Value, ""},
        {"coils past %QX15.7", Pdu(15, {127, 2}, {1, 3}), E, Addr, ""},
        {"registers %QW14, %MW0", Pdu(16, {7, 2}, {4, 0x12, 0x34, 0x56, 0x78}), R, 0,
         "30:FF/34 31:FF/12 32:FF/78 33:FF/56"},
        {"registers, byte count wrong", Pdu(16, {7, 2}, {2, 0x12, 0x34}), E, Value, ""},
        {"registers past %MW14", Pdu(16, {15, 2}, {4, 0, 0, 0, 0}), E, Addr, ""},
        // Mask write: the AND mask's zero bits take the OR mask's bits.
        {"mask write %MW0", Pdu(22, {8, 0xFFF0, 0x0005}), R, 0, "32:0F/05"},
        {"mask write 16", Pdu(22, {16, 0, 0}), E, Addr, ""},
        {"read/write registers", Pdu(23, {0, 2, 1000, 1}, {2, 0, 7}), R, 0, "0:FF/07 1:FF/00"},
        {"read/write, read unmapped", Pdu(23, {16, 1, 1000, 1}, {2, 0, 7}), E, Addr, ""},
        {"read/write, write unmapped", Pdu(23, {0, 1, 1008, 1}, {2, 0, 7}), E, Addr, ""},
        {"read/write, no registers to read", Pdu(23, {0, 0, 1000, 1}, {2, 0, 7}), E, Value, ""},
        // Other functions.
        {"report server id", Pdu(17, {}), R, 0, ""},
        {"read exception status", Pdu(7, {}), E, Function, ""},
        {"unknown function", Pdu(0x41, {}), E, Function, ""},
    };
    for (const PlanCase& c : cases) {
        const std::vector<uint8_t> adu = Frame(c.pdu);
        // Each case is framed with a correct header before planning, so only the PDU decides the
        // plan.
        const TModbusPlan p = PlanModbusRequest(adu.data(), int(adu.size()));
        EXPECT_EQ(p.Kind, c.kind) << c.name;
        EXPECT_EQ(p.Code, c.code) << c.name;
        EXPECT_EQ(Writes(p), c.writes) << c.name;
    }
}

TEST(ModbusMap, BrokenFramesAreMalformed) {
    std::vector<uint8_t> protocol = Frame(Pdu(3, {0, 1}));
    // Sets the protocol id to 1.
    protocol[3] = 1;
    std::vector<uint8_t> length = Frame(Pdu(3, {0, 1}));
    // Claims 7 bytes after the header, while unit plus PDU is 6.
    length[5] = 7;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"other protocol id", protocol},
        {"length field does not fit", length},
        {"read with a byte too many", Frame(Pdu(3, {0, 1}, {0}))},
        {"read cut short", Frame({3, 0, 0, 0})},
        {"no function", {0, 1, 0, 0, 0, 1, 1}},
        {"multiple write shorter than its byte count", Frame(Pdu(16, {0, 1}, {2, 0}))},
        {"report server id with data", Frame(Pdu(17, {1}))},
    };
    for (const auto& [name, adu] : cases)
        EXPECT_EQ(PlanModbusRequest(adu.data(), int(adu.size())).Kind, TModbusPlan::Malformed) << name;
    // A null buffer of length zero must be rejected rather than read.
    EXPECT_EQ(PlanModbusRequest(nullptr, 0).Kind, TModbusPlan::Malformed);
}

// Registers read from the image low byte first. Holding register 0 therefore reads bytes 16 and
// 17, which are 0x00 and 0x80, giving 0x8000. Coil 15 reads bit 7 of byte 17.
TEST(ModbusMap, ValuesComeFromTheirBytes) {
    TModbusImage image;
    image.Bytes[1] = 0x02; // %IX1.1
    image.Bytes[2] = 0xCD; // %IW2 = 16#ABCD
    image.Bytes[3] = 0xAB;
    image.Bytes[17] = 0x80; // %QX1.7
    image.Bytes[46] = 0x34; // %MW14 = 16#1234
    image.Bytes[47] = 0x12;
    struct {
        T table;
        uint16_t address;
        int value;
    } cases[] = {
        {T::DiscreteInputs, 9, 1},
        {T::DiscreteInputs, 8, 0},
        {T::Coils, 1009, 1},
        {T::Coils, 15, 1},
        {T::Coils, 14, 0},
        {T::InputRegisters, 1, 0xABCD},
        {T::HoldingRegisters, 1001, 0xABCD},
        {T::HoldingRegisters, 15, 0x1234},
        {T::HoldingRegisters, 0, 0x8000},
    };
    for (const auto& c : cases) {
        // Bit tables are read with ModbusBit and register tables with ModbusRegister, and both
        // results are widened to int so that one comparison serves both.
        const bool bits = c.table == T::Coils || c.table == T::DiscreteInputs;
        const int got =
            bits ? int(ModbusBit(image, c.table, c.address)) : int(ModbusRegister(image, c.table, c.address));
        EXPECT_EQ(got, c.value) << int(c.table) << " " << c.address;
    }
}
