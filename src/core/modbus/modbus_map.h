// The Modbus view of the soft PLC: which coils, discrete inputs, input registers and holding
// registers stand for which %I, %Q and %M bits and words, and what one request asks for: the
// exception it earns, or the bytes it writes. Pure functions; no sockets, no threads.
#pragma once

#include "model/plc_types.h"

#include <array>
#include <cstdint>
#include <span>

namespace korvo {

enum class TModbusTable : uint8_t { Coils, DiscreteInputs, InputRegisters, HoldingRegisters };

// One run of consecutive Modbus addresses over consecutive PLC bytes. Bit tables give eight
// addresses per byte (address First is bit 0 of byte Byte); register tables one WORD per two
// bytes, little-endian in the PLC as the program reads %IWn, so register First is %xW0.
struct TModbusArea {
    TModbusTable Table;
    uint16_t First;      // first Modbus address (0-based, as on the wire)
    uint16_t Count;      // bits or registers
    int32_t Byte;        // first PLC byte of the outside view (0 inputs, 16 outputs, 32 flags)
    const char* Operand; // "%IX", "%QW", ...: the operand of the first address
};

// Where the inputs can be written from outside: %IX as coils, %IW as holding registers.
constexpr uint16_t MODBUS_INPUT_OFFSET = 1000;

// Every mapped area, ordered by table and address.
std::span<const TModbusArea> ModbusAreas();
// The area of the table holding the address, or null.
const TModbusArea* FindModbusArea(TModbusTable table, uint32_t address);
// Every address of [first, first + count) is mapped (neighbouring areas may share the range).
bool ModbusRangeMapped(TModbusTable table, uint32_t first, uint32_t count);

// The outside view of inputs, outputs and flags (bytes 0 to 47), as published after a cycle.
constexpr int MODBUS_IMAGE_BYTES = NUME + NUMA + NUMM;
struct TModbusImage {
    std::array<uint8_t, MODBUS_IMAGE_BYTES> Bytes{};
};

// The value of a mapped address (the caller has checked it is mapped).
bool ModbusBit(const TModbusImage& image, TModbusTable table, uint16_t address);
uint16_t ModbusRegister(const TModbusImage& image, TModbusTable table, uint16_t address);

// One outside write: the bits of Mask in PLC byte Byte take the bits of Value.
struct TModbusWrite {
    uint8_t Byte = 0;
    uint8_t Mask = 0;
    uint8_t Value = 0;
};

// The most writes one accepted request can produce: 16 holding registers in a row.
constexpr int MODBUS_MAX_REQUEST_WRITES = 32;

// The Modbus TCP header (MBAP) in front of every request.
constexpr int MODBUS_TCP_HEADER = 7;

struct TModbusPlan {
    enum TKind : uint8_t {
        Reply,     // answer normally (reads, and writes of Writes[0 .. WriteCount))
        Exception, // answer with exception code Code
        Malformed, // the frame is broken: drop the connection
    } Kind = Malformed;
    uint8_t Code = 0;
    int WriteCount = 0;
    std::array<TModbusWrite, MODBUS_MAX_REQUEST_WRITES> Writes{};
};

// Reads one Modbus TCP request (header and PDU, `length` bytes) and decides its answer. Supported:
// read coils, discrete inputs, holding and input registers (1-4), write single coil and register
// (5, 6), write multiple coils and registers (15, 16), report server id (17), mask write register
// (22), read/write registers (23). Other functions get "illegal function", wrong quantities
// "illegal data value", unmapped addresses "illegal data address". A frame whose header or length
// does not fit its function is Malformed.
TModbusPlan PlanModbusRequest(const uint8_t* adu, int length);

} // namespace korvo
