// The command line, and how a command fails.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kBadUsage = 64;
inline constexpr int kBadFile = 74;

/// Ends the program with a line of explanation and an exit status.
struct Failure : std::runtime_error {
    Failure(int status, const std::string& what) : std::runtime_error(what), status(status) {}
    int status;
};

/// Throws a Failure for any status of the library but 0.
void Check(int32_t status, const std::string& doing);

/// The words after the command. Each is taken once; Finish complains of any that is left.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : words(std::move(words)) {}

    bool TakeFlag(std::string_view name);
    std::optional<std::string> TakeValue(std::string_view name);
    std::optional<uint64_t> TakeNumber(std::string_view name, uint64_t largest = UINT32_MAX);
    /// The words that are no options, which must be `count` in number.
    std::vector<std::string> Finish(size_t count);

private:
    std::vector<std::string> words;
};

/// Exactly `count` whole numbers with `separator` between them.
std::vector<uint64_t> ParseNumbers(std::string_view text, char separator, size_t count, uint64_t largest);
double ParseReal(const std::string& text);

void Info(Arguments& arguments);
void Decode(Arguments& arguments);
void Encode(Arguments& arguments);
