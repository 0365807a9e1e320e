// The probability model of the MQ coder (T.800 Annex C), for both directions.
#pragma once

#include <array>
#include <cstdint>

/// Context numbers. Zero coding has 0 to 8.
enum VexaContext : uint8_t {
    kFirstSignContext = 9,
    kFirstRefineContext = 14,
    kRunLengthContext = 17,
    kUniformContext = 18,
    kNumContexts = 19,
};

/// A context's whole state in one word: Qe in the top 16 bits, where the coders keep their interval, and
/// 2 x (row of Table C.2) + MPS in the low byte.
using VexaMQState = uint64_t;

constexpr uint64_t QeOf(VexaMQState state) {
    return state & ~uint64_t{0xFF};
}

struct VexaMQRow {
    uint16_t Qe;
    uint8_t NMPS, NLPS, SWITCH;
};

/// T.800 Table C.2.
inline constexpr VexaMQRow kMQRows[] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

constexpr VexaMQState MakeMQState(unsigned row, unsigned mps) {
    return uint64_t{kMQRows[row].Qe} << 48 | row << 1 | mps;
}

/// The states that can follow a state, by its low byte: after an MPS that needs renormalising, after one that does not,
/// and after an LPS. The fourth entry only makes the rows a power of two long.
inline constexpr auto VexaMQStateTable = [] {
    std::array<std::array<VexaMQState, 4>, 2 * std::size(kMQRows)> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        const VexaMQRow& row = kMQRows[i / 2];
        const VexaMQState afterLPS = MakeMQState(row.NLPS, (i & 1) ^ row.SWITCH);
        table[i] = {MakeMQState(row.NMPS, i & 1), MakeMQState(i / 2, i & 1), afterLPS, afterLPS};
    }
    return table;
}();

/// `rest` is the interval less Qe. The outcome of a decision is as good as random, so this must not branch on it.
constexpr VexaMQState NextState(VexaMQState state, uint64_t isLPS, uint64_t rest) {
    return VexaMQStateTable[state & 0xFF][2 * isLPS + (rest >> 63)];
}

/// All ones for 1.
constexpr uint64_t MaskOf(uint64_t bit) {
    return 0 - bit;
}

struct VexaMQContexts {
    std::array<VexaMQState, kNumContexts> state;

    /// T.800 Table D.7.
    void Reset() {
        state.fill(MakeMQState(0, 0));
        state[0] = MakeMQState(4, 0);
        state[kRunLengthContext] = MakeMQState(3, 0);
        state[kUniformContext] = MakeMQState(46, 0);
    }
};

/// T.800 D.5.
inline constexpr uint32_t kSegmentationSymbol[] = {1, 0, 1, 0};
