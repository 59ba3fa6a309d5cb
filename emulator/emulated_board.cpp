/*
 * Runs big-endian MIPS code on Unicorn, in RAM that the host can reach directly, and records what
 * the code does. run starts the processor, and a hook calls before_instruction ahead of each
 * instruction. That ends the run or counts the instruction, and hands one that lies in RAM to
 * observe, which logs cache and coprocessor 0 operations and tracks the stack pointer. Both end a
 * run through stop, which leaves the outcome in result_. Coprocessor 0 is reached by
 * one-instruction runs from the boot ROM's page.
 */
#include "emulator/emulated_board.h"

#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unicorn/unicorn.h>

namespace {

// Four of these are a reserved instruction, so a wild jump faults where it lands.
constexpr uint8_t dirt = 0xED;

// Where the hardware has things. The loader's board header is on trial here, so it is not asked.
constexpr uint32_t physical_address_mask = 0x1FFFFFFF;
// The board header's 0xB8020000 without its segment bits.
constexpr uint32_t uart_physical_address = 0x18020000;
// A kseg1 address: code runs here uncached, while mapping and writing the page take the physical
// 0x1FC00000.
constexpr uint32_t boot_rom = 0xBFC00000;
constexpr uint32_t page_size = 0x1000;

// A boot walks at most the largest image and the largest kernel, which makes 3.1 million events.
// An endless walk would fill the host's memory long before it met the instruction limit.
constexpr size_t most_events = 8'000'000;

// Instruction encodings.
constexpr uint32_t branch_to_itself = 0x1000FFFF;
constexpr uint32_t ehb_instruction = 0x000000C0;
constexpr uint32_t sync_instruction = 0x0000000F;
constexpr uint32_t cache_opcode = 0x2F;
constexpr uint32_t mfc0 = 0x40000000;
constexpr uint32_t mtc0 = 0x40800000;
// Keeps the opcode and rs fields, which tell mtc0 from mfc0, and drops the two register numbers.
constexpr uint32_t cp0_move_mask = 0xFFE00000;
constexpr uint32_t addiu_sp_sp = 0x27BD0000;

// Carries the value of every coprocessor 0 move; get and set put its old contents back afterwards.
constexpr gpr cp0_carrier = gpr::v0;

// Writing v0, register 2, to coprocessor 0 register 12 gives 0x40826000.
constexpr uint32_t cp0_move(uint32_t direction, cp0 index) {
    return direction | static_cast<uint32_t>(cp0_carrier) << 16 |
           static_cast<uint32_t>(index) << 11;
}

// The tests power up hundreds of boards. With small pages most of their time goes on page faults.
uint8_t* allocate_dirty_ram(size_t size) {
    constexpr size_t huge_page = 2 << 20;
    void* ram = nullptr;
    if (posix_memalign(&ram, huge_page, size) != 0)
        throw std::bad_alloc();
    // Has to precede memset, which is the first to touch the pages. It is only a hint, so a
    // failure can be ignored.
    madvise(ram, size, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(std::memset(ram, dirt, size));
}

void check(uc_err error) {
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string("the emulator failed: ") + uc_strerror(error));
}

// Unicorn takes the callback as a plain pointer, so the compiler cannot check that its signature
// suits the hook type.
template <typename Callback>
void add_hook(uc_engine* cpu, int type, Callback* callback, void* context) {
    uc_hook hook = 0;
    // A range that ends before it begins stands for all addresses.
    check(uc_hook_add(cpu, &hook, type, reinterpret_cast<void*>(callback), context, 1, 0));
}

void map_uart(uc_engine* cpu, emulated_uart& uart) {
    // Unicorn passes the offset within the mapped page, not the full address.
    const auto read = [](uc_engine*, uint64_t offset, unsigned, void* device) -> uint64_t {
        return static_cast<emulated_uart*>(device)->read(static_cast<uint32_t>(offset));
    };
    const auto write = [](uc_engine*, uint64_t offset, unsigned, uint64_t value, void* device) {
        static_cast<emulated_uart*>(device)->write(static_cast<uint32_t>(offset),
                                                   static_cast<uint32_t>(value));
    };
    check(uc_mmio_map(cpu, uart_physical_address, page_size, read, &uart, write, &uart));
}

} // namespace

std::string run_result::describe() const {
    switch (end) {
    case outcome::arrived:
        return "arrived at " + hex(pc);
    case outcome::halted:
        return "halted at " + hex(pc);
    case outcome::fault:
        return "fault at " + hex(pc) + ": " + fault;
    case outcome::no_end:
        break;
    }
    return "no end after " + std::to_string(instructions) + " instructions, at " + hex(pc);
}

emulated_board::emulated_board(uint32_t ram_size)
    : ram_size_(ram_size), ram_(allocate_dirty_ram(ram_size), std::free) {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &cpu_));
    // Has to come before the first mapping: Unicorn accepts a model only until it has initialised
    // itself.
    check(uc_ctl_set_cpu_model(cpu_, UC_CPU_MIPS32_74KF));
    // Unicorn works on this very memory, so what write stores through ram_at is what the processor
    // loads.
    check(uc_mem_map_ptr(cpu_, 0, ram_size, UC_PROT_ALL, ram_.get()));
    check(uc_mem_map(cpu_, boot_rom & physical_address_mask, page_size, UC_PROT_ALL));
    map_uart(cpu_, uart);

    // The hook keeps the address of this board, so the object must stay where it is. The plus sign
    // below turns the lambda into the plain function pointer that add_hook expects.
    const auto on_instruction = [](uc_engine*, uint64_t pc, uint32_t, void* board) {
        static_cast<emulated_board*>(board)->before_instruction(static_cast<uint32_t>(pc));
    };
    add_hook(cpu_, UC_HOOK_CODE, +on_instruction, this);
}

emulated_board::~emulated_board() {
    // Runs before the members are destroyed, so the RAM outlives the processor that uses it.
    uc_close(cpu_);
}

// The segments share RAM: 0x80060000 and 0xA0060000 both lead to offset 0x60000.
uint8_t* emulated_board::ram_at(uint32_t address, size_t size) const {
    const size_t offset = address & physical_address_mask;
    if (offset + size > ram_size_)
        throw std::runtime_error(std::to_string(size) + " bytes at " + hex(address) +
                                 " do not fit in RAM");
    return ram_.get() + offset;
}

bytes emulated_board::read(uint32_t address, size_t size) const {
    const uint8_t* const first = ram_at(address, size);
    return {first, first + size};
}

uint32_t emulated_board::read_word(uint32_t address) const {
    return big_endian_word(ram_at(address, 4));
}

void emulated_board::write(uint32_t address, const bytes& contents) {
    std::copy(contents.begin(), contents.end(), ram_at(address, contents.size()));
}

void emulated_board::write_word(uint32_t address, uint32_t value) {
    const uint32_t word = htobe32(value);
    std::memcpy(ram_at(address, 4), &word, 4);
}

uint32_t emulated_board::get(gpr index) const {
    uint32_t value = 0;
    check(uc_reg_read(cpu_, UC_MIPS_REG_0 + static_cast<int>(index), &value));
    return value;
}

void emulated_board::set(gpr index, uint32_t value) {
    check(uc_reg_write(cpu_, UC_MIPS_REG_0 + static_cast<int>(index), &value));
}

// Unicorn gives no access to most of coprocessor 0, so the processor has to do the move itself.
uint32_t emulated_board::get(cp0 index) {
    const uint32_t kept = get(cp0_carrier);
    execute_alone(cp0_move(mfc0, index));
    const uint32_t value = get(cp0_carrier);
    set(cp0_carrier, kept);
    return value;
}

void emulated_board::set(cp0 index, uint32_t value) {
    const uint32_t kept = get(cp0_carrier);
    set(cp0_carrier, value);
    execute_alone(cp0_move(mtc0, index));
    set(cp0_carrier, kept);
}

// Plants the instruction in the boot ROM's page and runs it there. This goes through run and so
// replaces result_, goal_ and the limit; it is not for use during another run.
void emulated_board::execute_alone(uint32_t instruction) {
    const uint32_t word = htobe32(instruction);
    check(uc_mem_write(cpu_, boot_rom & physical_address_mask, &word, sizeof word));
    // Unicorn keeps translated code, and without this it could repeat the instruction of an
    // earlier call.
    check(uc_ctl_remove_cache(cpu_, uint64_t{boot_rom}, uint64_t{boot_rom + 8}));
    // A limit of 1 is enough, because before_instruction tests for the goal before it tests the
    // limit.
    const run_result result = run(boot_rom, boot_rom + 4, 1);
    if (result.end != outcome::arrived)
        throw std::runtime_error("coprocessor 0 is out of reach: " + result.describe());
}

// Each call adds a hook, and all hooks use the latest watcher; after a second call it would see
// every access twice. The value means something only for a write.
void emulated_board::watch_memory(std::function<void(const memory_access&)> watcher) {
    watcher_ = std::move(watcher);
    const auto on_access = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                              int64_t value, void* board) {
        static_cast<emulated_board*>(board)->watcher_(
            {type == UC_MEM_WRITE, static_cast<uint32_t>(address), static_cast<uint32_t>(size),
             static_cast<uint32_t>(value)});
    };
    add_hook(cpu_, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, +on_access, this);
}

run_result emulated_board::run(uint32_t start, std::optional<uint32_t> goal,
                               uint64_t instruction_limit) {
    // Stands if Unicorn returns without an error and without a call to stop. The events and
    // lowest_sp are not reset, so they add up over a board's runs.
    result_ = {outcome::fault, start, 0, "the processor stopped"};
    goal_ = goal;
    instruction_limit_ = instruction_limit;
    // The zeros set no time or count limit, so ending the run is left to before_instruction.
    if (const uc_err error = uc_emu_start(cpu_, start, 0, 0, 0)) {
        result_.end = outcome::fault;
        result_.fault = uc_strerror(error);
    }
    return result_;
}

void emulated_board::before_instruction(uint32_t pc) {
    result_.pc = pc;
    // The loader can start at the kernel's own address, 0x80060000 for both, so the goal counts
    // only after an instruction has run. With no goal the comparison is false.
    if (pc == goal_ && result_.instructions != 0)
        return stop(outcome::arrived);
    if (result_.instructions >= instruction_limit_ || events.size() >= most_events)
        return stop(outcome::no_end);
    ++result_.instructions;

    const uint32_t offset = pc & physical_address_mask;
    // The boot ROM lies above RAM of ordinary size, so the moves made by execute_alone are not
    // logged as events.
    if (offset < ram_size_)
        observe(big_endian_word(ram_.get() + offset));
}

void emulated_board::observe(uint32_t instruction) {
    const uint32_t rs = instruction >> 21 & 31;
    const uint32_t rt = instruction >> 16 & 31;
    const uint32_t rd = instruction >> 11 & 31;
    // Sign-extended, so that adding it can also subtract: 0xFFD8 becomes 0xFFFFFFD8, which is -40.
    const auto immediate = static_cast<uint32_t>(static_cast<int16_t>(instruction));

    // The instruction has not run yet, so cache addresses and the new stack pointer are worked out
    // here from the registers. For a cache instruction the rt field holds the operation, such as
    // 0x15.
    if (instruction == branch_to_itself)
        stop(outcome::halted);
    else if (instruction >> 26 == cache_opcode)
        events.push_back({event_kind::cache, rt, get(static_cast<gpr>(rs)) + immediate});
    else if (instruction == sync_instruction)
        events.push_back({event_kind::sync});
    else if (instruction == ehb_instruction)
        events.push_back({event_kind::ehb});
    else if ((instruction & cp0_move_mask) == mtc0)
        events.push_back({event_kind::write_cp0, rd, get(static_cast<gpr>(rt))});
    else if ((instruction & 0xFFFF0000) == addiu_sp_sp)
        lowest_sp = std::min(lowest_sp, get(gpr::sp) + immediate);
}

void emulated_board::stop(outcome end) {
    result_.end = end;
    uc_emu_stop(cpu_);
}
