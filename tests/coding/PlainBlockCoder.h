// A code-block encoder that follows the flow charts of T.800 Annexes C and D, one coefficient and one bit at a time.
#pragma once

#include <vector>

#include "coding/VexaBlockState.h"
#include "coding/VexaCodeBlockStyle.h"

class PlainMQEncoder {
public:
    void Encode(int context, int decision) {
        const VexaMQRow& row = kMQRows[index[context]];
        A -= row.Qe;
        const bool isMPS = decision == mps[context];
        if (isMPS && A & 0x8000) {
            C += row.Qe;
            return;
        }
        // The less probable symbol takes the lower Qe of the interval and the other the rest above
        // it. Once the rest is smaller than Qe they trade places, so that the probable symbol
        // keeps the larger part.
        if ((A < row.Qe) == isMPS) {
            A = row.Qe;
        } else {
            C += row.Qe;
        }
        if (!isMPS) mps[context] ^= row.SWITCH;
        index[context] = isMPS ? row.NMPS : row.NLPS;
        do {
            A <<= 1;
            C <<= 1;
            if (--CT == 0) ByteOut();
        } while (!(A & 0x8000));
    }

    // Ends the code, once per encoder. C is shifted by the old CT, while k drops by the CT that
    // ByteOut has just set. Without any decision the result is empty.
    std::vector<uint8_t> Flush() {
        for (int k = 12 - CT; k > 0; k -= CT) {
            C <<= CT;
            ByteOut();
        }
        return {bytes.begin() + 1, bytes.end() - (bytes.back() == 0xFF)};
    }

private:
    void ByteOut() {
        // A carry in bit 27 goes into the previous byte, unless that is 0xFF. Then the next byte
        // takes 7 new bits and has the carry on top, so that no carry runs back through several
        // bytes.
        if (bytes.back() != 0xFF && C >= 0x8000000) {
            ++bytes.back();
            C &= 0x7FFFFFF;
        }
        CT = bytes.back() == 0xFF ? 7 : 8;
        bytes.push_back(static_cast<uint8_t>(C >> (27 - CT)));
        C &= (1u << (27 - CT)) - 1;
    }

    uint32_t A = 0x8000, C = 0;
    int CT = 12;
    // The first byte gives ByteOut a previous one to look at, and Flush drops it. No carry reaches
    // it: C + A starts at 0x8000 and is at most 0x8000000 after 12 shifts.
    std::vector<uint8_t> bytes{0};
    int index[19] = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 46}, mps[19] = {};
};

class PlainBlockCoder {
public:
    PlainBlockCoder(const std::vector<int32_t>& values, int width, VexaOrientation orientation, bool isCausal)
        : width(width), height(static_cast<int>(values.size()) / width), orientation(orientation), isCausal(isCausal) {
        for (const int32_t value : values) cells.push_back({value});
    }

    std::vector<uint8_t> Encode(int numBitPlanes) {
        for (int pass = 0; pass < NumPassesOf(numBitPlanes); ++pass) {
            // With 3 planes, pass 0 codes plane 2, passes 1 to 3 plane 1 and passes 4 to 6 plane
            // 0.
            plane = numBitPlanes - 1 - (pass + 2) / 3;
            for (int top = 0; top < height; top += 4) {
                for (int x = 0; x < width; ++x) CodeColumn(PassTypeOf(pass), x, top);
            }
        }
        return mq.Flush();
    }

private:
    struct Cell {
        int32_t value;
        int sign = 0;  // Once it is significant.
        int codedInPlane = -1;
        bool isRefined = false;
    };

    Cell& At(int x, int y) { return cells[y * width + x]; }
    int Bit(int x, int y) { return std::abs(At(x, y).value) >> plane & 1; }

    int SignOf(int x, int y, int dx, int dy) {
        // In the causal style the last row of a stripe sees nothing of the stripe below it.
        const bool isSeen =
            x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height && !(isCausal && dy == 1 && y % 4 == 3);
        return isSeen ? At(x + dx, y + dy).sign : 0;
    }

    int Context(int x, int y) {
        const auto pair = [&](int dx, int dy) {
            return std::abs(SignOf(x, y, dx, dy)) + std::abs(SignOf(x, y, -dx, -dy));
        };
        return ZeroCodingContext(orientation, pair(1, 0), pair(0, 1), pair(1, 1) + pair(1, -1));
    }

    void CodeSign(int x, int y) {
        constexpr int kContexts[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        // With both horizontal neighbours negative and no vertical one, the context is 12 and a
        // negative value is coded as 0, as predicted.
        const int h = std::clamp(SignOf(x, y, -1, 0) + SignOf(x, y, 1, 0), -1, 1);
        const int v = std::clamp(SignOf(x, y, 0, -1) + SignOf(x, y, 0, 1), -1, 1);
        mq.Encode(kContexts[h + 1][v + 1], (At(x, y).value < 0) != (h < 0 || (h == 0 && v < 0)));
        At(x, y).sign = At(x, y).value < 0 ? -1 : 1;
    }

    void CodeColumn(VexaPassType type, int x, int top) {
        int y = top;
        bool isRun = type == kCleanupPass && top + 4 <= height;
        // Signs do not go back to 0, so a context of 0 now was 0 in the significance pass too, and
        // codedInPlane need not be asked.
        for (int row = top; isRun && row < top + 4; ++row) isRun = At(x, row).sign == 0 && Context(x, row) == 0;
        if (isRun) {
            while (y < top + 4 && !Bit(x, y)) ++y;
            mq.Encode(17, y < top + 4);
            if (y == top + 4) return;
            // top is a multiple of 4, so a first 1 in the third row is sent as 1, 0. That bit
            // itself is implied.
            mq.Encode(18, y >> 1 & 1);
            mq.Encode(18, y & 1);
            CodeSign(x, y++);
        }
        for (; y < std::min(top + 4, height); ++y) {
            Cell& cell = At(x, y);
            // codedInPlane keeps a cell that has just become significant out of the refinement
            // pass of the same plane, and one coded as 0 out of the cleanup pass.
            if (cell.codedInPlane == plane || (cell.sign != 0) != (type == kRefinePass) ||
                (type == kSigPropPass && Context(x, y) == 0))
                continue;
            cell.codedInPlane = plane;
            if (type == kRefinePass) {
                mq.Encode(std::exchange(cell.isRefined, true) ? 16 : Context(x, y) != 0 ? 15 : 14, Bit(x, y));
            } else {
                mq.Encode(Context(x, y), Bit(x, y));
                if (Bit(x, y)) CodeSign(x, y);
            }
        }
    }

    const int width, height;
    const VexaOrientation orientation;
    const bool isCausal;
    std::vector<Cell> cells;
    PlainMQEncoder mq;
    int plane = 0;
};
