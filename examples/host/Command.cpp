/*
 * Turns statuses of the library into exceptions with a readable cause, and takes the command line
 * apart. The Take methods remove what they find from one shared list of words, so a command has to
 * take its options before it calls Finish, which accepts the rest as file names. Bad input ends in
 * a Failure and not in a partial result.
 */
#include "Command.h"

#include <vexa/Errors.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace {

const char* Explain(int32_t status) {
    switch (status) {
        case kVexaEmptyStream: return "the file is empty";
        case kVexaOutOfMemory: return "out of memory";
        case kVexaSyntaxError: return "the code stream is damaged";
        case kVexaTilePartOutOfOrder: return "a tile-part is out of order";
        case kVexaMisplacedCOD:
        case kVexaMisplacedQCD: return "a marker segment is in the wrong tile-part";
        case kVexaOutOfRange: return "a size or a length is too large";
        case kVexaBadArgument: return "the options do not suit this image or this stream";
        case kVexaNotJpeg2000: return "this is not JPEG 2000";
        case kVexaMismatch: return "a value is unsupported, or contradicts another";
        case kVexaBadBox:
        case kVexaBadBoxHeader:
        case kVexaMissingImageHeader: return "a box is damaged or missing";
        case kVexaDataTooShort:
        case kVexaTruncatedBox: return "a box is cut short";
        case kVexaCancelled: return "cancelled";
        case kVexaUnsupported: return "the file uses a feature that is not supported";
        default: return "an unexpected failure";
    }
}

}  // namespace

void Check(int32_t status, const std::string& doing) {
    if (status != kVexaOk)
        throw Failure(status, "cannot " + doing + ": " + Explain(status) + " (code " + std::to_string(status) + ")");
}

bool Arguments::TakeFlag(std::string_view name) {
    // Removes every copy of the flag, so repeating it does no harm.
    return std::erase(words, name) != 0;
}

std::optional<std::string> Arguments::TakeValue(std::string_view name) {
    // Only the first occurrence is taken. A second one stays in the list for Finish to refuse,
    // unless the caller asks again, as Encode does for --set.
    const auto option = std::find(words.begin(), words.end(), name);
    if (option == words.end()) return std::nullopt;
    if (option + 1 == words.end()) throw Failure(kBadUsage, *option + " needs a value");
    std::string value = option[1];
    words.erase(option, option + 2);
    return value;
}

std::optional<uint64_t> Arguments::TakeNumber(std::string_view name, uint64_t largest) {
    const std::optional<std::string> text = TakeValue(name);
    // With a count of 1 the first number is also the last and must reach the end of the text, so
    // "5,6" is refused.
    return text ? std::optional(ParseNumbers(*text, ',', 1, largest)[0]) : std::nullopt;
}

std::vector<std::string> Arguments::Finish(size_t count) {
    for (const std::string& word : words) {
        if (word.starts_with("--")) throw Failure(kBadUsage, "unknown, repeated or conflicting option " + word);
    }
    if (words.size() != count)
        throw Failure(kBadUsage, "expected " + std::to_string(count) + " file name(s); see vexa --help");
    return words;
}

std::vector<uint64_t> ParseNumbers(std::string_view text, char separator, size_t count, uint64_t largest) {
    std::vector<uint64_t> numbers(count);
    const char* next = text.data();
    const char* const end = next + text.size();
    for (uint64_t& number : numbers) {
        const auto [rest, error] = std::from_chars(next, end, number);
        // Each number but the last must stop at a separator, and the last at the end. For "64x32"
        // the first stops at the x and the second starts behind it. The test against `end` comes
        // first, so nothing is read past the text.
        const bool endsWell = &number == &numbers.back() ? rest == end : rest != end && *rest == separator;
        if (error != std::errc() || number > largest || !endsWell)
            throw Failure(kBadUsage, "bad value " + std::string(text));
        next = rest + 1;
    }
    return numbers;
}

double ParseReal(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod takes an empty text for 0, hence the separate test. The comparison is negated so that
    // NaN fails it as well. The range covers both int32_t and uint32_t, as the value may go to a
    // field of either type.
    if (text.empty() || *end != '\0' || !(value >= INT32_MIN && value <= UINT32_MAX))
        throw Failure(kBadUsage, "bad value " + text);
    return value;
}
