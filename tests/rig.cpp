/*
 * Boots the linked loader on an emulated board and holds its memory accesses against a map worked
 * out beforehand. run() takes the boot to boot_main first, where the rules of is_permitted()
 * change, and then on to its goal, with pc_ carrying the position from one run to the next.
 * watch() sorts accesses into UART traffic, permitted ones and strays; the first stray is kept
 * until the destructor reports it.
 */
#include "tests/rig.h"

#include "emulator/boot_loader.h"
#include "image/boot_file.h"
#include "tests/streams.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t instruction_limit = 100'000'000;
constexpr uint32_t return_address = 0x80000100;

const std::string greeting = "\n\r\n\rVelquin kernel loader for AR7XXX/AR9XXX\n\r"
                             "Written by the Velquin kernel loader maintainers\n\r";

} // namespace

const std::string success_transcript =
    greeting + "Decompressing kernel... done!\n\rStarting kernel at 80060000...\n\r\n\r";
const std::string bad_properties_transcript =
    greeting + "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const std::string data_error_transcript =
    greeting + "Decompressing kernel... failed, data error!\n\r\n\rSystem halted!\n\r";

rig::rig(const bytes& stream, uint32_t loaded_at) : image(link_loader(stream)) {
    const auto image_size = static_cast<uint32_t>(image.contents.size());
    const auto stream_size = static_cast<uint32_t>(stream.size());
    // Rounded up to eight bytes, so an image of 1001 bytes occupies 1008, and the state block
    // follows directly behind its copy.
    loaded = {loaded_at, (image_size + 7) & ~7u};
    payload = {link_address + image_size - stream_size, stream_size};
    state_block = {link_address + loaded.size, 32};
    // The top 16 bytes of the 0x2000 belong to no region, so touching them counts as stray.
    stack = {state_block.end(), 0x2000 - 16};
    workspace = {stack.end() + 16, 0};
    kernel = {kernel_address, 0};

    // The properties byte packs (pb * 5 + lp) * 9 + lc, so valid values end at 224. With an
    // invalid one, kernel and workspace stay empty and any access there is stray.
    if (stream.size() >= header_size && stream[0] < 225) {
        const auto size =
            static_cast<uint32_t>(stream[5] | stream[6] << 8 | stream[7] << 16 | stream[8] << 24);
        kernel.size = size <= largest_kernel ? size : 0;
        // For a properties byte of 93, lc is 3 and lp is 0, which gives 4 * (1846 + 6144) = 31960
        // bytes.
        workspace.size = 4 * (1846 + (768u << (stream[0] % 9 + stream[0] / 9 % 5)));
    }

    board.watch_memory([this](const memory_access& access) { watch(access); });
    pc_ = load_boot_file(board, wrap_boot_file(image.contents), loaded_at);
    prepare_processor(board);
}

rig::~rig() {
    if (first_stray_)
        ADD_FAILURE() << "a stray " << (first_stray_->is_write ? "write" : "read") << " of "
                      << first_stray_->size << " bytes at " << hex(first_stray_->address);
}

run_result rig::run(uint32_t goal) {
    // Startup needs a leg of its own: by default the loader is loaded at the kernel's entry
    // address, so that address as a goal means arrival only once boot_main has been reached.
    if (in_startup_) {
        const uint32_t boot_main = image.address_of("boot_main");
        const run_result result = board.run(pc_, boot_main, instruction_limit);
        pc_ = result.pc;
        in_startup_ = false;
        if (result.end != outcome::arrived || goal == boot_main)
            return result;
    }
    // Larger kernels get ten more instructions per byte. The product fits in 32 bits, since
    // kernel.size is at most largest_kernel.
    const run_result result = board.run(pc_, goal, instruction_limit + 10 * kernel.size);
    pc_ = result.pc;
    return result;
}

void rig::run_to(const std::string& routine) {
    const run_result result = run(image.address_of(routine));
    if (result.end != outcome::arrived)
        throw std::runtime_error(routine + " was not reached: " + result.describe());
}

outcome rig::finish() {
    const run_result result = run(kernel.start);
    EXPECT_TRUE(result.end == outcome::arrived || result.end == outcome::halted)
        << result.describe();
    return result.end;
}

outcome rig::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
    if (in_startup_)
        run_to("boot_main");
    board.uart.sent.clear();
    uart_accesses.clear();

    // o32 keeps room for the four register arguments at the bottom, so the fifth goes to sp + 16.
    // A seventeenth would land beyond the stack region.
    const uint32_t sp = stack.end() - 64; // room for sixteen arguments
    for (uint32_t i = 0; i < arguments.size(); ++i) {
        if (i < 4)
            board.set(static_cast<gpr>(static_cast<uint32_t>(gpr::a0) + i), arguments[i]);
        else
            board.write_word(sp + 4 * i, arguments[i]);
    }
    board.set(gpr::sp, sp);
    board.set(gpr::ra, return_address);
    pc_ = image.address_of(routine);
    return run(return_address).end;
}

state_words rig::state() const {
    state_words words;
    for (uint32_t i = 0; i < words.size(); ++i)
        words[i] = board.read_word(state_block.start + 4 * i);
    return words;
}

register_file rig::registers() const {
    register_file values;
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = board.get(static_cast<gpr>(i));
    return values;
}

bool rig::holds_kernel(const bytes& expected) const {
    return board.read(kernel.start, expected.size()) == expected;
}

void rig::watch(const memory_access& access) {
    // Only whole-word stores to the transmit register and whole-word reads of the status register
    // pass here; a byte store to the UART falls through and counts as stray.
    if (access.size == 4 && access.address == (access.is_write ? uart_thr : uart_lsr))
        uart_accesses.push_back(access);
    else if (!is_permitted(access))
        first_stray_ = first_stray_.value_or(access);
    else if (access.is_write)
        highest_write = std::max(highest_write, access.address + access.size);
}

bool rig::is_permitted(const memory_access& access) const {
    // Whole words only: a byte read here is input that was taken from beyond the stream's end.
    if (state_block.holds(access))
        return access.size == 4;

    // Startup may read the loaded image and write its copy, not the reverse. If the image already
    // lies at its link address, there is nothing to copy and both are forbidden.
    if (in_startup_) {
        const region copy = {link_address, loaded.size};
        return loaded.start != link_address && (access.is_write ? copy : loaded).holds(access);
    }
    // Ends with the stream's last byte, so reading the padding between it and the state block is
    // stray.
    const region read_only = {link_address, payload.end() - link_address};
    return kernel.holds(access) || workspace.holds(access) || stack.holds(access) ||
           lent.holds(access) || (!access.is_write && read_only.holds(access));
}

event_list cache_walk(uint32_t first, uint32_t end) {
    event_list events;
    // A partial last line counts in full: 33 bytes give two lines and four events, an empty range
    // none.
    for (uint32_t line = first; line < end; line += 32) {
        events.push_back({event_kind::cache, 0x15, line});
        events.push_back({event_kind::cache, 0x10, line});
    }
    return events;
}

std::ostream& operator<<(std::ostream& out, const system_event& event) {
    // Indexed by the event kind's numeric value, so the names must keep the order of that
    // enumeration.
    const char* const names[] = {"cache", "sync", "ehb", "mtc0"};
    return out << names[static_cast<size_t>(event.instruction)] << ' ' << event.selector << ' '
               << hex(event.operand);
}
