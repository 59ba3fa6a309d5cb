// A stand-in for the board: Unicorn's big-endian 74Kf, RAM that starts dirty, and the UART.
#pragma once

#include "emulator/uart.h"
#include "image/host.h"

#include <functional>
#include <memory>
#include <optional>

struct uc_struct;

enum class gpr {
    v0 = 2,
    a0 = 4,
    a1,
    a2,
    a3,
    t9 = 25,
    sp = 29,
    ra = 31
};

enum class cp0 {
    compare = 11,
    status = 12,
    cause = 13,
    config = 16,
    watch_lo = 18,
    watch_hi = 19,
};

enum class outcome {
    arrived, // at the address asked for
    halted,  // on a branch to itself
    fault,
    no_end, // within the instruction limit, or within as many events as the board keeps
};

struct run_result {
    outcome end;
    uint32_t pc;
    uint64_t instructions;
    std::string fault;

    std::string describe() const;
};

enum class event_kind {
    cache,
    sync,
    ehb,
    write_cp0,
};

// An instruction whose effect Unicorn does not model, or not in full. It has no caches at all.
struct system_event {
    event_kind instruction;
    uint32_t selector = 0; // the cache operation, or the register's number
    uint32_t operand = 0;  // the address, or the value written

    bool operator==(const system_event&) const = default;
};

struct memory_access {
    bool is_write;
    uint32_t address; // virtual
    uint32_t size;
    uint32_t value; // of a write
};

inline uint32_t big_endian_word(const uint8_t* first) {
    return uint32_t{first[0]} << 24 | uint32_t{first[1]} << 16 | uint32_t{first[2]} << 8 | first[3];
}

class emulated_board {
public:
    explicit emulated_board(uint32_t ram_size);
    emulated_board(const emulated_board&) = delete;
    emulated_board& operator=(const emulated_board&) = delete;
    ~emulated_board();

    emulated_uart uart;
    std::vector<system_event> events;
    uint32_t lowest_sp = UINT32_MAX; // as the frames opened so far have left it

    // RAM, by kseg0 or kseg1 address.
    bytes read(uint32_t address, size_t size) const;
    uint32_t read_word(uint32_t address) const;
    void write(uint32_t address, const bytes& contents);
    void write_word(uint32_t address, uint32_t value);

    uint32_t get(gpr index) const;
    void set(gpr index, uint32_t value);
    uint32_t get(cp0 index);
    void set(cp0 index, uint32_t value);

    // Reports every load and store from now on. Call it before the first run.
    void watch_memory(std::function<void(const memory_access&)> watcher);

    // Runs from start and stops short of the instruction at goal. The first instruction does not
    // count as arriving: the image and the kernel are entered at the same address.
    run_result run(uint32_t start, std::optional<uint32_t> goal, uint64_t instruction_limit);

private:
    uint8_t* ram_at(uint32_t address, size_t size) const;
    void execute_alone(uint32_t instruction);
    void before_instruction(uint32_t pc);
    void observe(uint32_t instruction);
    void stop(outcome end);

    const uint32_t ram_size_;
    const std::unique_ptr<uint8_t, void (*)(void*)> ram_;
    uc_struct* cpu_ = nullptr;
    std::function<void(const memory_access&)> watcher_;

    run_result result_{};
    std::optional<uint32_t> goal_;
    uint64_t instruction_limit_ = 0;
};
