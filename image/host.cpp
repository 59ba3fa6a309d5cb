/*
 * Gives the image tools their file access, child programs and command-line handling. A file is
 * written under a partial name and renamed once it is complete, and a child's output passes
 * through a log in a scratch directory that lasts for one call. System errors become exceptions in
 * fail and end in run_main, which prints them and turns them into an exit status.
 */
#include "image/host.h"

#include "board/board.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using open_file = std::unique_ptr<FILE, int (*)(FILE*)>;

// The error number is a parameter because errno may have changed by the time of the call, and
// posix_spawnp does not report through errno at all.
[[noreturn]] void fail(const std::string& action, int error) {
    throw std::runtime_error("cannot " + action + ": " + std::strerror(error));
}

} // namespace

bytes read_file(const fs::path& path) {
    const open_file file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        fail("read '" + path.string() + "'", errno);

    bytes contents;
    uint8_t block[65536];
    // A count of zero means the end of the file or an error, so ferror has to tell them apart
    // after the loop.
    while (const size_t count = std::fread(block, 1, sizeof block, file.get()))
        contents.insert(contents.end(), block, block + count);
    if (std::ferror(file.get()))
        fail("read '" + path.string() + "'", errno);
    return contents;
}

void write_file(const fs::path& path, const bytes& contents) {
    // Left to itself, a file-size limit kills the process before it can remove the partial file.
    std::signal(SIGXFSZ, SIG_IGN);

    // The partial file lies beside the target, because rename works only within one file system,
    // where it replaces the old file in one step.
    const std::string partial = path.string() + ".partial";
    open_file file(std::fopen(partial.c_str(), "wb"), std::fclose);
    // fclose belongs to the chain because it writes out the last buffered bytes and can fail at
    // that. release gives up ownership first, or the file would be closed twice.
    const bool written =
        file && std::fwrite(contents.data(), 1, contents.size(), file.get()) == contents.size() &&
        std::fclose(file.release()) == 0 && std::rename(partial.c_str(), path.c_str()) == 0;
    if (!written) {
        // Saved at once, since remove may overwrite errno.
        const int error = errno;
        std::remove(partial.c_str());
        fail("write '" + path.string() + "'", error);
    }
}

scratch_directory::scratch_directory() {
    // mkdtemp replaces the six X's in place, so the name must be a string that can be changed.
    std::string name = fs::absolute(fs::temp_directory_path() / "velquin-XXXXXX");
    if (!mkdtemp(name.data()))
        fail("make a scratch directory", errno);
    path_ = name;
}

scratch_directory::~scratch_directory() {
    // Passing an error code keeps remove_all from reporting a failure by throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

program_result run_program(std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    // posix_spawnp finds the end of the arguments by this null. The other pointers lead into
    // command, which must not change before the call.
    argv.push_back(nullptr);

    const scratch_directory scratch;
    const fs::path log = scratch / "output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT,
                                     S_IRUSR | S_IWUSR);
    // This must follow the open, so that both streams share one file and one write position.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail("run " + command[0], error);

    int status = 0;
    if (waitpid(child, &status, 0) != child)
        fail("wait for " + command[0], errno);
    const bytes output = read_file(log);
    // A child killed by a signal has no exit status and counts as failed.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, {output.begin(), output.end()}};
}

std::string run_tool(const std::vector<std::string>& command) {
    const program_result result = run_program(command);
    if (!result.succeeded)
        throw std::runtime_error(command[0] + " failed:\n" + result.output);
    return result.output;
}

int run_main(bool usage_is_right, const char* usage, const std::function<void()>& work) {
    if (!usage_is_right) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    try {
        work();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}

uint32_t parse_ram_size(const std::string& mebibytes) {
    // RAM starts at physical address 0 and cannot reach the UART.
    constexpr uint32_t most = (UART_BASE & PHYSICAL_ADDRESS_MASK) >> 20;
    const char* const end = mebibytes.data() + mebibytes.size();
    uint32_t count = 0;
    // Text left over, as in 64M, leaves ptr short of the end. A number too large for 32 bits
    // leaves count at 0, which the lower bound refuses.
    if (std::from_chars(mebibytes.data(), end, count).ptr != end || count < 1 || count > most)
        throw std::runtime_error("RAM_MIB is '" + mebibytes +
                                 "', but must be a whole number from 1 to " + std::to_string(most));
    return count << 20;
}

std::string hex(uint32_t value) {
    char text[sizeof "0x00000000"];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}
