// The Modbus address map and the planning of one request.
#include "modbus/modbus_map.h"

namespace korvo {

namespace {

using T = TModbusTable;

// Each row maps a table and a range of Modbus addresses (First, Count) to PLC image bytes starting
// at Byte. Coils and holding registers reach the outputs at 0 and the inputs again at
// MODBUS_INPUT_OFFSET; holding registers also hold the %MW words right after the %QW ones. Bit
// areas have 8 addresses per byte, register areas one per 2 bytes.
constexpr TModbusArea kAreas[] = {
    {T::Coils, 0, NUMA * 8, FIRSTA, "%QX"},
    {T::Coils, MODBUS_INPUT_OFFSET, NUME * 8, FIRSTE, "%IX"},
    {T::DiscreteInputs, 0, NUME * 8, FIRSTE, "%IX"},
    {T::InputRegisters, 0, NUME / 2, FIRSTE, "%IW"},
    {T::HoldingRegisters, 0, NUMA / 2, FIRSTA, "%QW"},
    {T::HoldingRegisters, NUMA / 2, NUMM / 2, FIRSTM, "%MW"},
    {T::HoldingRegisters, MODBUS_INPUT_OFFSET, NUME / 2, FIRSTE, "%IW"},
};

// Function codes.
enum : uint8_t {
    ReadCoils = 1,
    ReadDiscreteInputs = 2,
    ReadHoldingRegisters = 3,
    ReadInputRegisters = 4,
    WriteSingleCoil = 5,
    WriteSingleRegister = 6,
    WriteMultipleCoils = 15,
    WriteMultipleRegisters = 16,
    ReportServerId = 17,
    MaskWriteRegister = 22,
    ReadWriteRegisters = 23,
};

// Exception codes.
enum : uint8_t { IllegalFunction = 1, IllegalDataAddress = 2, IllegalDataValue = 3 };

// Quantity limits of the protocol.
constexpr uint32_t kMaxReadBits = 2000, kMaxWriteBits = 1968;
constexpr uint32_t kMaxReadRegisters = 125, kMaxWriteRegisters = 123;
constexpr uint32_t kMaxRwReadRegisters = 125, kMaxRwWriteRegisters = 121;

// Modbus sends 16-bit fields with the high byte first.
uint32_t Be16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

bool IsBitTable(T table) {
    return table == T::Coils || table == T::DiscreteInputs;
}

bool BitPlace(T table, uint32_t address, int32_t& byte, int& bit) {
    const TModbusArea* a = FindModbusArea(table, address);
    if (!a)
        return false;
    const uint32_t i = address - a->First;
    // Eight bits per byte, lowest address in bit 0: the coil at First + 10 is bit 2 of Byte + 1.
    byte = a->Byte + int32_t(i / 8);
    bit = int(i % 8);
    return true;
}

int32_t RegisterByte(T table, uint32_t address) {
    const TModbusArea* a = FindModbusArea(table, address);
    // Two bytes per register; -1 marks an unmapped address.
    return a ? a->Byte + int32_t(2 * (address - a->First)) : -1;
}

// Adds the write of some bits of a byte, merged with the previous write to the same byte.
void AddWrite(TModbusPlan& plan, int32_t byte, uint8_t mask, uint8_t value) {
    if (mask == 0)
        return;
    // Only the last write is compared, so consecutive coils of one byte fold into one entry, while
    // writes to a byte seen earlier stay separate.
    if (plan.WriteCount > 0) {
        TModbusWrite& last = plan.Writes[size_t(plan.WriteCount - 1)];
        if (last.Byte == byte) {
            last.Mask |= mask;
            // Bits in mask take the new value; the others keep what earlier writes set.
            last.Value = uint8_t((last.Value & ~mask) | (value & mask));
            return;
        }
    }
    if (plan.WriteCount < MODBUS_MAX_REQUEST_WRITES)
        plan.Writes[size_t(plan.WriteCount++)] = TModbusWrite{uint8_t(byte), mask, uint8_t(value & mask)};
}

void AddBitWrite(TModbusPlan& plan, uint32_t address, bool on) {
    int32_t byte = 0;
    int bit = 0;
    if (BitPlace(T::Coils, address, byte, bit))
        AddWrite(plan, byte, uint8_t(1u << bit), on ? uint8_t(1u << bit) : uint8_t(0));
}

// Bits of the register that keep their value (andMask) and the new bits (orMask), as for
// function 22; a plain write is andMask 0.
void AddRegisterWrite(TModbusPlan& plan, uint32_t address, uint32_t andMask, uint32_t orMask) {
    const int32_t byte = RegisterByte(T::HoldingRegisters, address);
    if (byte < 0)
        return;
    // Low byte first, as ModbusRegister reads it back: a plain write of 0x1234 puts 0x34 into byte
    // and 0x12 into byte + 1, both with mask 0xFF.
    AddWrite(plan, byte, uint8_t(~andMask & 0xFF), uint8_t(orMask & 0xFF));
    AddWrite(plan, byte + 1, uint8_t((~andMask >> 8) & 0xFF), uint8_t((orMask >> 8) & 0xFF));
}

TModbusPlan Answer(uint8_t code) {
    TModbusPlan p;
    // Code 0 means a normal reply.
    p.Kind = code ? TModbusPlan::Exception : TModbusPlan::Reply;
    p.Code = code;
    return p;
}

// The usual check of a read or write range: quantity first, then the addresses.
uint8_t RangeCode(T table, uint32_t first, uint32_t count, uint32_t maxCount) {
    // Quantity first, so a zero or oversized count gives IllegalDataValue even when the addresses
    // are unmapped.
    if (count < 1 || count > maxCount)
        return IllegalDataValue;
    return ModbusRangeMapped(table, first, count) ? 0 : IllegalDataAddress;
}

} // namespace

std::span<const TModbusArea> ModbusAreas() {
    return kAreas;
}

const TModbusArea* FindModbusArea(TModbusTable table, uint32_t address) {
    // The first matching row wins.
    for (const TModbusArea& a : kAreas)
        if (a.Table == table && address >= a.First && address < uint32_t(a.First) + a.Count)
            return &a;
    return nullptr;
}

bool ModbusRangeMapped(TModbusTable table, uint32_t first, uint32_t count) {
    const uint32_t end = first + count;
    // Jumps to the end of each area it hits, so a range that runs from one area into an adjacent
    // one is accepted, for example from the %QW into the %MW holding registers. A count of 0 never
    // enters the loop and counts as mapped.
    for (uint32_t at = first; at < end;) {
        const TModbusArea* a = FindModbusArea(table, at);
        if (!a)
            return false;
        at = uint32_t(a->First) + a->Count;
    }
    return true;
}

bool ModbusBit(const TModbusImage& image, TModbusTable table, uint16_t address) {
    int32_t byte = 0;
    int bit = 0;
    if (!IsBitTable(table) || !BitPlace(table, address, byte, bit))
        return false;
    return (image.Bytes[size_t(byte)] >> bit) & 1;
}

uint16_t ModbusRegister(const TModbusImage& image, TModbusTable table, uint16_t address) {
    const int32_t byte = IsBitTable(table) ? -1 : RegisterByte(table, address);
    if (byte < 0)
        return 0;
    // Registers sit in the image low byte first.
    return uint16_t(image.Bytes[size_t(byte)] | image.Bytes[size_t(byte + 1)] << 8);
}

TModbusPlan PlanModbusRequest(const uint8_t* adu, int length) {
    // The default plan is what every frame that fails to parse gets.
    const TModbusPlan malformed;
    // Header: transaction id, protocol 0, length of unit id and PDU, unit id; then the function.
    if (!adu || length < MODBUS_TCP_HEADER + 1 || Be16(adu + 2) != 0 || Be16(adu + 4) != uint32_t(length - 6))
        return malformed;
    const uint8_t* pdu = adu + MODBUS_TCP_HEADER;
    const int n = length - MODBUS_TCP_HEADER;
    const uint8_t function = pdu[0];
    switch (function) {
    case ReadCoils:
    case ReadDiscreteInputs:
    case ReadHoldingRegisters:
    case ReadInputRegisters: {
        if (n != 5)
            return malformed;
        static constexpr T kTable[] = {T::Coils, T::DiscreteInputs, T::HoldingRegisters, T::InputRegisters};
        // Function codes 1 to 4 index the tables in this order.
        const T table = kTable[function - ReadCoils];
        return Answer(RangeCode(table, Be16(pdu + 1), Be16(pdu + 3),
                                IsBitTable(table) ? kMaxReadBits : kMaxReadRegisters));
    }
    case WriteSingleCoil: {
        if (n != 5)
            return malformed;
        const uint32_t address = Be16(pdu + 1), value = Be16(pdu + 3);
        // 0xFF00 turns the coil on and 0 turns it off; the value is checked before the address.
        if (value != 0xFF00 && value != 0)
            return Answer(IllegalDataValue);
        if (!ModbusRangeMapped(T::Coils, address, 1))
            return Answer(IllegalDataAddress);
        TModbusPlan p = Answer(0);
        AddBitWrite(p, address, value != 0);
        return p;
    }
    case WriteSingleRegister: {
        if (n != 5)
            return malformed;
        const uint32_t address = Be16(pdu + 1);
        if (!ModbusRangeMapped(T::HoldingRegisters, address, 1))
            return Answer(IllegalDataAddress);
        TModbusPlan p = Answer(0);
        AddRegisterWrite(p, address, 0, Be16(pdu + 3));
        return p;
    }
    case WriteMultipleCoils: {
        // Byte 5 is the byte count of the data that starts at byte 6, and it must match the frame
        // length.
        if (n < 6 || n != 6 + pdu[5])
            return malformed;
        const uint32_t first = Be16(pdu + 1), count = Be16(pdu + 3);
        // A byte count that does not fit the quantity is rejected here only for a valid quantity;
        // otherwise RangeCode reports the quantity. For example, 10 coils need 2 bytes.
        if (pdu[5] != (count + 7) / 8 && count >= 1 && count <= kMaxWriteBits)
            return Answer(IllegalDataValue);
        TModbusPlan p = Answer(RangeCode(T::Coils, first, count, kMaxWriteBits));
        if (p.Kind == TModbusPlan::Reply)
            for (uint32_t i = 0; i < count; ++i)
                AddBitWrite(p, first + i, (pdu[6 + i / 8] >> (i % 8)) & 1);
        return p;
    }
    case WriteMultipleRegisters: {
        if (n < 6 || n != 6 + pdu[5])
            return malformed;
        const uint32_t first = Be16(pdu + 1), count = Be16(pdu + 3);
        // Two data bytes per register.
        if (pdu[5] != 2 * count && count >= 1 && count <= kMaxWriteRegisters)
            return Answer(IllegalDataValue);
        TModbusPlan p = Answer(RangeCode(T::HoldingRegisters, first, count, kMaxWriteRegisters));
        if (p.Kind == TModbusPlan::Reply)
            for (uint32_t i = 0; i < count; ++i)
                AddRegisterWrite(p, first + i, 0, Be16(pdu + 6 + 2 * i));
        return p;
    }
    case ReportServerId:
        return n == 1 ? Answer(0) : malformed;
    case MaskWriteRegister: {
        if (n != 7)
            return malformed;
        const uint32_t address = Be16(pdu + 1);
        if (!ModbusRangeMapped(T::HoldingRegisters, address, 1))
            return Answer(IllegalDataAddress);
        TModbusPlan p = Answer(0);
        // Bits set in the AND mask keep their value, and the others take the OR mask: AND 0xFF00
        // with OR 0x0012 writes 0x12 into the low byte and nothing into the high byte, whose mask
        // is 0.
        AddRegisterWrite(p, address, Be16(pdu + 3), Be16(pdu + 5) & ~Be16(pdu + 3));
        return p;
    }
    case ReadWriteRegisters: {
        // Read address and quantity, write address and quantity, then the byte count at 9 and the
        // data from 10.
        if (n < 10 || n != 10 + pdu[9])
            return malformed;
        const uint32_t readFirst = Be16(pdu + 1), readCount = Be16(pdu + 3);
        const uint32_t writeFirst = Be16(pdu + 5), writeCount = Be16(pdu + 7);
        if (readCount < 1 || readCount > kMaxRwReadRegisters || writeCount < 1 ||
            writeCount > kMaxRwWriteRegisters || pdu[9] != 2 * writeCount)
            return Answer(IllegalDataValue);
        if (!ModbusRangeMapped(T::HoldingRegisters, readFirst, readCount) ||
            !ModbusRangeMapped(T::HoldingRegisters, writeFirst, writeCount))
            return Answer(IllegalDataAddress);
        // The plan holds only the writes; both ranges were checked first, so nothing is written
        // for a request that fails.
        TModbusPlan p = Answer(0);
        for (uint32_t i = 0; i < writeCount; ++i)
            AddRegisterWrite(p, writeFirst + i, 0, Be16(pdu + 10 + 2 * i));
        return p;
    }
    default:
        // Any other function code, even in a well-formed frame.
        return Answer(IllegalFunction);
    }
}

} // namespace korvo
