// The real loader, linked around a given stream and loaded on an emulated board. Every load and
// store is held against the memory map; one that strays fails the test that is running.
#pragma once

#include "emulator/emulated_board.h"
#include "image/loader_image.h"

#include <array>
#include <iosfwd>

// Stated again here on purpose: a slip in the board header must not carry the tests along.
constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t kernel_address = 0x80060000;
constexpr uint32_t link_address = 0x81800000;
constexpr uint32_t largest_kernel = 0x017A0000;
constexpr uint32_t uart_thr = 0xB8020000;
constexpr uint32_t uart_lsr = 0xB8020014;
constexpr uint32_t ram_size = 64 << 20;

// The three things that a boot can put on the wire.
extern const std::string success_transcript;
extern const std::string bad_properties_transcript;
extern const std::string data_error_transcript;

enum state_word : uint32_t {
    stream_remaining,
    stream_cursor,
    lzma_lc,
    lzma_lp,
    lzma_pb,
    prob_workspace,
    unpacked_size,
    kernel_base_addr,
};

using state_words = std::array<uint32_t, 8>;
using register_file = std::array<uint32_t, 32>;
using event_list = std::vector<system_event>;

struct region {
    uint32_t start = 0;
    uint32_t size = 0;

    uint32_t end() const { return start + size; }
    bool holds(const memory_access& access) const {
        return access.address >= start && uint64_t{access.address} + access.size <= end();
    }
};

class rig {
public:
    explicit rig(const bytes& stream, uint32_t loaded_at = load_address);
    ~rig();

    const loader_image image;
    emulated_board board{ram_size};

    // The memory map, worked out from the image's size and the stream's header alone.
    region loaded, payload, state_block, stack, workspace, kernel;

    region lent;                // memory of the test's own that the loader may use
    uint32_t highest_write = 0; // in RAM, exclusive
    std::vector<memory_access> uart_accesses;

    // Goes on with the boot as far as the routine's first instruction, which it must reach.
    void run_to(const std::string& routine);

    // Goes on with the boot to its end, in the kernel or elsewhere.
    outcome finish();

    // Calls one of the loader's routines under o32, on a clean console.
    outcome call(const std::string& routine, const std::vector<uint32_t>& arguments = {});

    state_words state() const;
    register_file registers() const;
    bool holds_kernel(const bytes& expected) const;

private:
    run_result run(uint32_t goal);
    void watch(const memory_access& access);
    bool is_permitted(const memory_access& access) const;

    uint32_t pc_;
    bool in_startup_ = true;
    std::optional<memory_access> first_stray_;
};

// The write-back and then the invalidation of each line from first up to, but without, end.
event_list cache_walk(uint32_t first, uint32_t end);

std::ostream& operator<<(std::ostream& out, const system_event& event);
