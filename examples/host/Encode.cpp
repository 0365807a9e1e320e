// The command encode.

#include <cstdio>
#include <map>
#include <variant>

#if __has_include(<unistd.h>)
#include <unistd.h>
#else
#include <io.h>
#endif

#include "Callbacks.h"
#include "Picture.h"

namespace {

using Field = std::variant<uint32_t VexaEncOpt::*, int32_t VexaEncOpt::*, float VexaEncOpt::*>;
using Assignments = std::vector<std::pair<std::string, double>>;

// clang-format off
#define FIELD(name) {#name, &VexaEncOpt::name}
// Joins the text of each name to a pointer to that member, so a field must be listed here before
// --set can reach it. Its type must be one of the three in Field.
const std::map<std::string, Field> kFields = {
    FIELD(width), FIELD(height), FIELD(tileWidth), FIELD(tileHeight), FIELD(numComponents), FIELD(hasAlpha),
    FIELD(alphaComponent), FIELD(alphaMode), FIELD(alphaWeight), FIELD(writeExtraChannels), FIELD(numColorChannels),
    FIELD(hasTransparency), FIELD(writeTransparency), FIELD(transparencyComponent), FIELD(transparencyType),
    FIELD(useMCT), FIELD(hasXML), FIELD(numXML), FIELD(hasUUID), FIELD(numUUID), FIELD(hasResolution),
    FIELD(resolutionX), FIELD(resolutionY), FIELD(hasChannelDefs), FIELD(hasPalette), FIELD(numLevels),
    FIELD(isIrreversible), FIELD(rateMode), FIELD(lossless), FIELD(quality), FIELD(targetFileSize), FIELD(targetBytes),
    FIELD(bitsPerPixel), FIELD(colourBitsPerPixel), FIELD(targetCodeBytes), FIELD(progressPerStage), FIELD(numLayers),
    FIELD(progressionOrder), FIELD(xcb), FIELD(ycb), FIELD(bypass), FIELD(resetContexts), FIELD(termAll),
    FIELD(verticallyCausal), FIELD(predictableTerm), FIELD(segmentationSymbols), FIELD(useSOP), FIELD(useEPH),
    FIELD(PPx), FIELD(PPy), FIELD(gainScale), FIELD(psnrTarget), FIELD(extraCount), FIELD(hasGML),
};
// clang-format on

void Assign(VexaEncOpt& options, const std::string& name, double value) {
    const auto field = kFields.find(name);
    if (field == kFields.end()) throw Failure(kBadUsage, "unknown field " + name);
    std::visit(
        [&]<class T>(T VexaEncOpt::*member) {
            // Integers go through int64_t because casting a negative double straight to an
            // unsigned type is undefined. This way -1 becomes 4294967295 in a uint32_t, and 2.7
            // becomes 2.
            options.*member =
                std::is_integral_v<T> ? static_cast<T>(static_cast<int64_t>(value)) : static_cast<T>(value);
        },
        field->second);
}

// Takes one rate option at most and leaves the others for Finish to refuse: with "--quality 50
// --bpp 1", --bpp stays behind. With no rate option the result is lossless, which goes with the
// 5/3 wavelet.
Assignments TakeRate(Arguments& arguments) {
    constexpr std::tuple<const char*, VexaRateMode, const char*> kWholeTargets[] = {
        {"--quality", kVexaRateQuality, "quality"},
        {"--size", kVexaRateFileSize, "targetFileSize"},
        {"--bpp", kVexaRateBitsPerPixel, "bitsPerPixel"}};
    if (!arguments.TakeFlag("--lossless")) {
        for (const auto& [option, mode, field] : kWholeTargets) {
            if (const auto value = arguments.TakeNumber(option))
                return {{"rateMode", mode}, {field, static_cast<double>(*value)}};
        }
        if (const auto value = arguments.TakeValue("--psnr"))
            return {{"rateMode", kVexaRatePsnr}, {"psnrTarget", ParseReal(*value)}};
    }
    return {{"lossless", 1}, {"isIrreversible", 0}};
}

Assignments TakeAssignments(Arguments& arguments) {
    // The list is applied from front to back and a later entry wins. The --set values come last,
    // so "--levels 3 --set numLevels=5" ends with 5 levels.
    Assignments assignments = TakeRate(arguments);
    if (const auto levels = arguments.TakeNumber("--levels"))
        assignments.emplace_back("numLevels", static_cast<double>(*levels));
    if (const auto order = arguments.TakeValue("--order")) {
        const std::map<std::string, VexaProgressionOrder> orders = {
            {"lrcp", kVexaLRCP}, {"rlcp", kVexaRLCP}, {"cprl", kVexaCPRL}};
        if (!orders.contains(*order)) throw Failure(kBadUsage, "--order takes lrcp, rlcp or cprl");
        assignments.emplace_back("progressionOrder", orders.at(*order));
    }
    // TakeValue finds one occurrence at a time, so the loop collects each --set in the order
    // given.
    while (const auto text = arguments.TakeValue("--set")) {
        const size_t equals = text->find('=');
        if (equals == std::string::npos) throw Failure(kBadUsage, "--set takes FIELD=VALUE");
        assignments.emplace_back(text->substr(0, equals), ParseReal(text->substr(equals + 1)));
    }
    return assignments;
}

struct Source {
    // Both members are borrowed, so the picture and the options have to outlive the image that
    // calls back.
    const Picture& picture;
    IVexaImageGeometry* geometry;
};

// The library calls this for the samples of one component in one tile. It cuts them from the
// picture on demand and reports a null handle through `error` as lack of memory.
VexaHandle GetComponent(void* client, int32_t component, int32_t tile, int32_t* error) {
    const auto& [picture, geometry] = *static_cast<Source*>(client);
    VexaRect r;
    VexaImageGeometryGetTileBoundingBox(geometry, VexaImageGeometryGetXIndex(geometry, tile),
                                        VexaImageGeometryGetYIndex(geometry, tile), &r.x0, &r.x1, &r.y0, &r.y1);
    VexaHandle handle = picture.Cut(r, component);
    *error = handle ? kVexaOk : kVexaOutOfMemory;
    return handle;
}

VexaUserActions* ProgressDisplay() {
    static VexaUserActions actions{
        .cancel = nullptr,
        .begin = nullptr,
        .end = nullptr,
        .progress =
            [](int32_t current, int32_t total) {
                // The factor 100LL makes the product 64 bits wide; in 32 bits it would overflow
                // once `current` passed 21474836. The carriage return lets the next figure
                // overwrite this one, and a total of 0 shows as 100%.
                std::fprintf(stderr, "%3d%%\r", total > 0 ? static_cast<int>(100LL * current / total) : 100);
            },
    };
    // Descriptor 2 is standard error. If it is not a terminal, there are no actions, and logs stay
    // free of progress figures.
    return isatty(2) ? &actions : nullptr;
}

int32_t WriteWhole(IVexaImage* image, uint32_t quality) {
    // The whole image is compressed before any of it is encoded to the file, and a failure in the
    // first step skips the second.
    const int32_t status = VexaImageCompressImage(image);
    return status != kVexaOk ? status : VexaImageEncodeImage(image, quality, nullptr, nullptr);
}

int32_t WriteTileByTile(IVexaImage* image) {
    // The headers have to come first. Then each tile is compressed and written before the next one
    // is begun, and the first failure ends the loop.
    int32_t status = VexaImageWriteJPXHeaders(image, nullptr);
    for (int32_t tile = 0; status == kVexaOk && tile < VexaImageGetNumTiles(image); ++tile) {
        status = VexaImageCompressAndWriteTile(image, tile, nullptr);
    }
    return status;
}

}  // namespace

void Encode(Arguments& arguments) {
    const Assignments assignments = TakeAssignments(arguments);
    const std::optional<std::string> tileText = arguments.TakeValue("--tile");
    const bool isStreamed = arguments.TakeFlag("--stream");
    const bool isPiped = arguments.TakeFlag("--pipe");
    const std::vector<std::string> paths = arguments.Finish(2);
    const std::string doing = "encode " + paths[0];

    const Picture picture = Picture::Read(paths[0]);
    const auto width = static_cast<uint32_t>(picture.width), height = static_cast<uint32_t>(picture.height);
    // Without --tile the tile is as large as the picture, so there is just one.
    const std::vector<uint64_t> tile =
        tileText ? ParseNumbers(*tileText, 'x', 2, INT32_MAX) : std::vector<uint64_t>{width, height};
    const Owner<VexaEncOpt> options = Own(VexaEncOptCreate(), VexaEncOptDestroy);
    Check(VexaEncOptInitToDefaults(options.get(), width, height, static_cast<uint32_t>(tile[0]),
                                   static_cast<uint32_t>(tile[1]), picture.numPlanes, picture.depth),
          doing);
    // Three planes or more count as colour with a component transform, so a picture of two planes
    // has one colour channel. These guesses come before the assignments, which can therefore
    // override them.
    options->useMCT = picture.numPlanes >= 3;
    options->numColorChannels = options->useMCT ? 3 : 1;
    for (const auto& [name, value] : assignments) Assign(*options, name, value);

    OutputFile output(paths[1], !isPiped);
    // The path is declared before the file that uses it, so the file is closed before the path is
    // removed.
    const ScratchPath tempPath(std::filesystem::temp_directory_path() / "vexa");
    // Opening for reading and writing does not create a file by itself; `trunc` does.
    File temp(tempPath.path, std::ios::in | std::ios::out | std::ios::trunc);
    Source source{picture, options->geometry};
    VexaImageDataProcs samples{&source, nullptr, GetComponent};
    VexaClientProcs client{ProgressDisplay(), &samples};

    // Declared last and so destroyed first, while the files, the callbacks and the samples it was
    // given still exist.
    const Owner<IVexaImage> image = Own(VexaImageCreate(), VexaImageDestroy);
    Check(VexaImageInitEncoderEx(image.get(), options.get(), &output.file, &temp, FileProcs(), &client), doing);
    const int32_t status = isStreamed ? WriteTileByTile(image.get()) : WriteWhole(image.get(), options->quality);
    // Four spaces blot out the last figure, which is four characters wide, as in "100%".
    if (client.userActions) std::fputs("    \r", stderr);
    // Broken files are reported ahead of the status. Commit comes after all the checks, so a
    // failure in any of them leaves an ordinary destination as it was.
    output.file.CheckHealth();
    temp.CheckHealth();
    Check(status, doing);
    output.Commit();
}
