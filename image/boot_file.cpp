// The ELF wrapper is written here and not by the linker, so that its layout does not depend on the
// release of the toolchain. The loader image inside it does.

#include "image/boot_file.h"

#include "board/board.h"

#include <elf.h>
#include <initializer_list>

namespace {

constexpr uint32_t segment_offset = 0x1000;
constexpr uint32_t segment_alignment = 0x1000;

enum section_index : uint16_t {
    null_section,
    text_section,
    symtab_section,
    strtab_section,
    shstrtab_section,
    section_count,
};

constexpr uint32_t first_global_symbol = 2;

template <typename Field> void put(bytes& out, std::initializer_list<Field> fields) {
    for (const Field field : fields)
        for (size_t i = sizeof field; i-- > 0;)
            out.push_back(static_cast<uint8_t>(field >> (8 * i)));
}

uint32_t size_of(const bytes& contents) {
    return static_cast<uint32_t>(contents.size());
}

// Returns the name's offset in the string table.
uint32_t add_name(bytes& table, const std::string& name) {
    const uint32_t offset = size_of(table);
    table.insert(table.end(), name.c_str(), name.c_str() + name.size() + 1);
    return offset;
}

// Puts contents at the file's end, aligned, and returns their offset.
uint32_t append(bytes& file, const bytes& contents, uint32_t alignment) {
    const uint32_t offset = (size_of(file) + alignment - 1) / alignment * alignment;
    file.resize(offset);
    file.insert(file.end(), contents.begin(), contents.end());
    return offset;
}

struct symbol_table {
    bytes entries = bytes(sizeof(Elf32_Sym));
    bytes names = bytes(1);

    void add(uint32_t name, uint32_t value, uint8_t info, uint16_t section) {
        put<uint32_t>(entries, {name, value, 0});
        put<uint8_t>(entries, {info, STV_DEFAULT});
        put<uint16_t>(entries, {section});
    }

    void add_global(const std::string& name, uint32_t value, uint16_t section) {
        add(add_name(names, name), value, ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE), section);
    }
};

symbol_table make_symbols(uint32_t image_size) {
    symbol_table table;
    table.add(0, LOAD_ADDRESS, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), text_section);
    table.add_global("startup", LOAD_ADDRESS, text_section);
    table.add_global("_binary_loader_bin_size", image_size, SHN_ABS);
    table.add_global("_binary_loader_bin_start", LOAD_ADDRESS, text_section);
    table.add_global("_binary_loader_bin_end", LOAD_ADDRESS + image_size, text_section);
    return table;
}

// Puts the three tables behind the segment and returns the section header table.
bytes append_tables(bytes& file, uint32_t image_size) {
    const symbol_table symbols = make_symbols(image_size);
    bytes names(1);
    const uint32_t symtab_name = add_name(names, ".symtab");
    const uint32_t strtab_name = add_name(names, ".strtab");
    const uint32_t shstrtab_name = add_name(names, ".shstrtab");
    const uint32_t text_name = add_name(names, ".text");

    const uint32_t symtab_offset = append(file, symbols.entries, 4);
    const uint32_t strtab_offset = append(file, symbols.names, 1);
    const uint32_t shstrtab_offset = append(file, names, 1);

    // name, type, flags, address, offset, size, link, info, alignment, entry size
    bytes headers(sizeof(Elf32_Shdr));
    put<uint32_t>(headers, {text_name, SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, LOAD_ADDRESS,
                            segment_offset, image_size, 0, 0, 1, 0});
    put<uint32_t>(headers, {symtab_name, SHT_SYMTAB, 0, 0, symtab_offset, size_of(symbols.entries),
                            strtab_section, first_global_symbol, 4, sizeof(Elf32_Sym)});
    put<uint32_t>(headers, {strtab_name, SHT_STRTAB, 0, 0, strtab_offset, size_of(symbols.names), 0,
                            0, 1, 0});
    put<uint32_t>(headers,
                  {shstrtab_name, SHT_STRTAB, 0, 0, shstrtab_offset, size_of(names), 0, 0, 1, 0});
    return headers;
}

// The ELF header and the one program header behind it.
bytes make_headers(uint32_t image_size, uint32_t section_headers_offset) {
    bytes out = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT};
    out.resize(EI_NIDENT);
    put<uint16_t>(out, {ET_EXEC, EM_MIPS});
    // version, entry, program headers, section headers, flags
    put<uint32_t>(out, {EV_CURRENT, LOAD_ADDRESS, sizeof(Elf32_Ehdr), section_headers_offset, 0});
    put<uint16_t>(out, {sizeof(Elf32_Ehdr), sizeof(Elf32_Phdr), 1, sizeof(Elf32_Shdr),
                        section_count, shstrtab_section});

    // type, offset, virtual and physical address, size in the file and in memory, flags, alignment
    put<uint32_t>(out, {PT_LOAD, segment_offset, LOAD_ADDRESS, LOAD_ADDRESS, image_size, image_size,
                        PF_R | PF_X, segment_alignment});
    return out;
}

} // namespace

bytes wrap_boot_file(const bytes& loader_image) {
    bytes file(segment_offset);
    append(file, loader_image, 1);
    const bytes section_headers = append_tables(file, size_of(loader_image));
    const bytes headers = make_headers(size_of(loader_image), append(file, section_headers, 4));
    std::copy(headers.begin(), headers.end(), file.begin());
    return file;
}
