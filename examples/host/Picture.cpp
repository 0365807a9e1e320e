/*
 * Keeps a picture in one buffer laid out as its file stores it, so that reading and writing move
 * all samples in a single call. Paste and Cut convert between that buffer and the library's
 * handles, whose rows are packed at the sample depth and start on whole bytes. Paste can take over
 * a handle that already has the right layout; otherwise both copy row by row, with short cuts for
 * 8 bits and GetSample or PutSample for the other depths.
 */
#include "Picture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>

#include "Callbacks.h"

namespace {

// Skips white space and whole comment lines, and leaves the character after the word unread. At
// the end of the input the word is empty.
std::string NextWord(std::istream& in) {
    while ((in >> std::ws).peek() == '#') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    std::string word;
    in >> word;
    return word;
}

/// By the names that PAM gives them.
std::map<std::string, long> ReadHeader(std::istream& in) {
    std::map<std::string, long> fields;
    // Text that is no number becomes 0, which Picture::Read then rejects, as it does a field that
    // never came.
    const auto read = [&](const std::string& name) { fields[name] = std::atol(NextWord(in).c_str()); };
    if (const std::string magic = NextWord(in); magic == "P5" || magic == "P6") {
        fields["DEPTH"] = magic == "P5" ? 1 : 3;
        for (const char* name : {"WIDTH", "HEIGHT", "MAXVAL"}) read(name);
    } else if (magic == "P7") {
        // Testing the stream ends the loop when ENDHDR is missing. Other keywords and their values
        // pass through as words that match nothing.
        for (std::string name; in && (name = NextWord(in)) != "ENDHDR";) {
            if (name == "WIDTH" || name == "HEIGHT" || name == "DEPTH" || name == "MAXVAL") read(name);
        }
    }
    // Exactly one character separates the header from the samples. Skipping more white space could
    // swallow samples that look like it.
    in.get();
    return fields;
}

// The library's rows hold bytes, native words, or bits packed from the most significant on.

uint32_t GetSample(const uint8_t* row, size_t index, uint32_t depth) {
    if (depth == 16) return reinterpret_cast<const uint16_t*>(row)[index];
    // The sample ends before bit `end`. At depth 12, sample 0 ends at bit 12: bytes 0 and 1 are
    // gathered and shifted right by 4. Sample 1 ends at bit 24: bytes 1 and 2 are gathered, and
    // the mask drops the 4 bits of its neighbour.
    const size_t end = (index + 1) * depth;
    uint32_t bits = 0;
    for (size_t byte = index * depth / 8; byte < (end + 7) / 8; ++byte) bits = bits << 8 | row[byte];
    return bits >> (-end & 7) & ((1u << depth) - 1);
}

/// Into a row of zeros.
void PutSample(uint8_t* row, size_t index, uint32_t depth, uint32_t value) {
    if (depth == 16) {
        reinterpret_cast<uint16_t*>(row)[index] = static_cast<uint16_t>(value);
        return;
    }
    const size_t end = (index + 1) * depth;
    // A value too large for the depth is clamped, so that it cannot spill into its neighbour. The
    // bytes are then merged from the last one backwards: at depth 12, 0x123 and 0xABC give the
    // bytes 12 3A BC.
    uint32_t bits = std::min(value, (1u << depth) - 1) << (-end & 7);
    for (size_t byte = (end + 7) / 8; bits != 0; bits >>= 8) row[--byte] |= static_cast<uint8_t>(bits);
}

void CopyBytes(const uint8_t* from, size_t fromStep, uint8_t* to, size_t toStep, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i * toStep] = from[i * fromStep];
}

}  // namespace

// Size() reads the other members, so `bytes` must stay declared after them. The samples start out
// uninitialised.
Picture::Picture(int32_t width, int32_t height, int32_t numPlanes, uint32_t depth)
    : width(width), height(height), numPlanes(numPlanes), depth(depth), bytes(new uint8_t[Size()]) {}

uint8_t* Picture::At(int32_t x, int32_t y, int32_t plane) const {
    // The cast makes the product 64 bits wide where size_t is, as Read admits sides of up to 1 <<
    // 24.
    return &bytes[(static_cast<size_t>(y) * width + x) * PixelSize() + plane * SampleSize()];
}

Picture Picture::Read(const std::filesystem::path& path) {
    File file(path, std::ios::in);
    std::map<std::string, long> header = ReadHeader(file.stream);
    const auto field = [&](const char* name, long largest) {
        // A missing field is created here as 0 and so fails the first test.
        if (header[name] < 1 || header[name] > largest)
            throw Failure(kBadFile, path.string() + " is no binary PGM, PPM or PAM picture");
        return static_cast<int32_t>(header[name]);
    };
    Picture picture(field("WIDTH", 1 << 24), field("HEIGHT", 1 << 24), field("DEPTH", 16384),
                    std::bit_width(static_cast<uint32_t>(field("MAXVAL", 65535))));
    if (!file.stream.read(reinterpret_cast<char*>(picture.bytes.get()), static_cast<std::streamsize>(picture.Size()))) {
        throw Failure(kBadFile, path.string() + " is cut short");
    }
    return picture;
}

void Picture::Write(const std::filesystem::path& path) const {
    const bool isPam = path.extension() == ".pam";
    // A .pam file takes any number of planes. The test comes before the output is opened, so a
    // wrong extension touches no file.
    if (!isPam && path.extension() != (numPlanes == 1 ? ".pgm" : numPlanes == 3 ? ".ppm" : ".pam")) {
        throw Failure(kBadUsage, path.string() + " cannot hold " + std::to_string(numPlanes) + " plane(s); use .pam");
    }
    OutputFile output(path);
    std::ostream& out = output.file.stream;
    const uint32_t maxValue = (1u << depth) - 1;
    if (isPam) {
        out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << numPlanes << "\nMAXVAL " << maxValue
            << "\nENDHDR\n";
    } else {
        out << (numPlanes == 1 ? "P5\n" : "P6\n") << width << ' ' << height << '\n' << maxValue << '\n';
    }
    out.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(Size()));
    output.Commit();
}

void Picture::Paste(IVexaImageData* data, VexaPoint at, int32_t firstPlane, int32_t count) {
    VexaHandle handle = VexaImageDataGetImageBuffer(data);
    const size_t columns = VexaImageDataGetWidth(data);
    if (!handle || columns == 0) return;
    auto* row = static_cast<uint8_t*>(MemoryTable()->lockHandle(handle));
    // At 8 bits the library's interleaved rows match `bytes` exactly, and an equal size means that
    // every plane and row is there.
    if (depth == 8 && columns * count * VexaImageDataGetHeight(data) == Size()) {
        // This is the whole picture, so the handle is taken over rather than copied.
        VexaImageDataSetImageBuffer(data, nullptr);
        // The handle stays locked, since `bytes` now points into its memory. The deleter frees it
        // by the handle, not by the pointer; `data` has already let go of it, so it has a single
        // owner.
        bytes.reset(row, [handle](uint8_t*) { MemoryTable()->freeHandle(handle); });
        return;
    }
    for (uint32_t y = 0; y < VexaImageDataGetHeight(data); ++y, row += PackedRowSize(columns * count)) {
        uint8_t* to = At(at.x, at.y + static_cast<int32_t>(y), firstPlane);
        if (depth == 8 && count == numPlanes) {
            std::memcpy(to, row, columns * count);
        } else if (depth == 8 && count == 1) {
            CopyBytes(row, 1, to, numPlanes, columns);
        } else {
            // Sample i belongs to pixel i / count and to plane i % count after `firstPlane`. With
            // one byte per sample both stores hit the same byte, so the low half must come second;
            // at depth 12, 0xABC becomes 0A BC.
            for (size_t i = 0; i < columns * count; ++i) {
                const uint32_t value = GetSample(row, i, depth);
                uint8_t* sample = to + i / count * PixelSize() + i % count * SampleSize();
                sample[0] = static_cast<uint8_t>(value >> 8);
                sample[SampleSize() - 1] = static_cast<uint8_t>(value);
            }
        }
    }
    MemoryTable()->unlockHandle(handle);
}

// The right and bottom edges of `part` are exclusive. The caller owns the handle, which comes back
// unlocked.
VexaHandle Picture::Cut(const VexaRect& part, int32_t plane) const {
    const size_t columns = part.x1 - part.x0, rowSize = PackedRowSize(columns);
    VexaHandle handle = MemoryTable()->allocHandle(rowSize * (part.y1 - part.y0));
    if (!handle) return nullptr;
    auto* row = static_cast<uint8_t*>(MemoryTable()->lockHandle(handle));
    for (int32_t y = part.y0; y < part.y1; ++y, row += rowSize) {
        const uint8_t* from = At(part.x0, y, plane);
        if (depth == 8) {
            CopyBytes(from, numPlanes, row, 1, columns);
            continue;
        }
        // PutSample only sets bits, so whatever the new memory held must be cleared first.
        std::memset(row, 0, rowSize);
        for (size_t x = 0; x < columns; ++x, from += PixelSize())
            PutSample(row, x, depth, depth > 8 ? from[0] << 8 | from[1] : from[0]);
    }
    MemoryTable()->unlockHandle(handle);
    return handle;
}
