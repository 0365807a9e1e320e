// vexa: an example of a host. It uses only the public headers.

#include <cstdio>

#include "Callbacks.h"

namespace {

constexpr const char* kUsage = R"(vexa info FILE
vexa decode IN OUT [--via tiles|interleaved|incremental|sequential|region] [--reduce N]
                   [--rotate 90|180|270] [--ycc] [--region X0,Y0,X1,Y1] [--budget BYTES] [--stats]
vexa encode IN OUT [--lossless | --quality PERCENT | --size BYTES | --bpp N | --psnr DB]
                   [--tile WxH] [--levels N] [--order lrcp|rlcp|cprl] [--stream] [--pipe]
                   [--set FIELD=VALUE]... [--stats]

Pictures are binary PGM, PPM or PAM. --region and --budget go with --via region; --set assigns a field of VexaEncOpt.
The exit status is 0, the library's error code, 64 for bad usage, or 74 for a file that cannot be read or written.
)";

// The library is started before the command is looked at and shut down after it, so --help passes
// through both as well. An unknown or empty command throws, which leaves the message and the exit
// status to main.
void Run(const std::string& command, Arguments arguments) {
    const bool showsStats = arguments.TakeFlag("--stats");
    VexaLibInitEx(MemoryTable());
    if (command == "info") {
        Info(arguments);
    } else if (command == "decode") {
        Decode(arguments);
    } else if (command == "encode") {
        Encode(arguments);
    } else if (command == "--help") {
        std::fputs(kUsage, stdout);
    } else {
        throw Failure(kBadUsage, "the commands are info, decode and encode; see vexa --help");
    }
    VexaLibShutDown();
    if (showsStats) std::fprintf(stderr, "peak_bytes=%s\n", std::to_string(PeakBytes()).c_str());
}

// Hands the status back, so that each handler in main can report and return in one statement.
int Fail(int status, const char* what) {
    std::fprintf(stderr, "vexa: %s\n", what);
    return status;
}

}  // namespace

int main(int argc, char** argv) try {
    // Without a command argc is 1, and the list runs from argv + 1 to argv + 1, so it is empty.
    // For "vexa info a.pgm" argc is 3, and the list holds only a.pgm.
    Run(argc > 1 ? argv[1] : "", Arguments({argv + std::min(argc, 2), argv + argc}));
    return 0;
} catch (const Failure& failure) {
    return Fail(failure.status, failure.what());
} catch (const std::bad_alloc&) {
    return Fail(kVexaOutOfMemory, "out of memory");
} catch (const std::filesystem::filesystem_error& error) {
    return Fail(kBadFile, error.what());
}
