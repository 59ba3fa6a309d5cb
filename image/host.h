// Files and programs on the machine that builds the image. Failures throw std::runtime_error with
// a message for the user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

bytes read_file(const std::filesystem::path& path);

// Either the file holds all of contents afterwards, or it is as it was.
void write_file(const std::filesystem::path& path, const bytes& contents);

// A fresh directory that goes, with all that is in it, when this object does.
class scratch_directory {
public:
    scratch_directory();
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    ~scratch_directory();

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct program_result {
    bool succeeded;
    std::string output; // standard output and standard error together
};

// Runs a program found on PATH. No shell sees the arguments.
[[nodiscard]] program_result run_program(std::vector<std::string> command);

// The same for a program that must succeed; returns its output.
std::string run_tool(const std::vector<std::string>& command);

// The body of a tool's main. It gives the exit status, and turns an exception into a message.
int run_main(bool usage_is_right, const char* usage, const std::function<void()>& work);

// Turns the RAM_MIB setting into bytes.
uint32_t parse_ram_size(const std::string& mebibytes);

// As in 0x0001ABCD.
std::string hex(uint32_t value);
