# make image KERNEL=path   build the boot image around a raw kernel
# make run KERNEL=path     build it and boot it on the emulated board
# make run                 boot the sample kernel there, from an image of its own
# make test                build and run the tests
# make bench               hold a boot's instructions, the loader's size and its stack to budget
# make format, make check-format, make clean

RAM_MIB ?= 64

BUILD := build
IMAGE := $(BUILD)/boot.elf
CROSS := mips-linux-gnu-

# Asked first, because the override below defines KERNEL whether the user did or not.
KERNEL_ORIGIN := $(origin KERNEL)

# What the user typed reaches the recipes through the environment and unexpanded, so that neither
# make nor the shell takes any of it for a command.
override KERNEL := $(value KERNEL)
override RAM_MIB := $(value RAM_MIB)
export KERNEL RAM_MIB

.DEFAULT_GOAL := image
.DELETE_ON_ERROR:
.SUFFIXES:
.PHONY: image run test bench format check-format clean packages

COMMON_FLAGS := -I. -MMD -MP -Wall -Wextra -Werror
CXX_LANGUAGE := -std=c++20 -Wshadow -Wconversion

# Opens each recipe that makes a file.
announce = @echo "  building $@" && mkdir -p $(@D)

packages:
	@scripts/install-packages $(or $(MAKECMDGOALS),$(.DEFAULT_GOAL))

# ---- The loader -------------------------------------------------------------------------------

# MIPS32 release 1, absolute addresses, no global pointer. The toolchain's headers compile only
# for hard float, so that default stays; the tests see to it that no such instruction comes out.
# A switch must not turn into a table: the image has no place for read-only data but its strings.
MIPS_FLAGS := $(COMMON_FLAGS) -EB -march=mips32 -mabi=32 -mno-abicalls -fno-pic -G0 \
    -ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables -mno-check-zero-division \
    -fno-jump-tables -fno-tree-switch-conversion -ffunction-sections -D_LZMA_PROB32

# The jump into the kernel is a tail call, which needs -Os or -O2. Loop invariants stay in their
# loops because each one hoisted takes a saved register, and so code and stack.
LOADER_FLAGS := $(MIPS_FLAGS) $(CXX_LANGUAGE) -fno-exceptions -fno-rtti \
    -Os -fno-move-loop-invariants

# Unpacking is nearly all of a boot, so these flags were chosen with `make bench`:
#
#                            instructions per byte    code and strings
#     -Os                                    80.24               9,760
#     -O2                                    82.10              10,408
#       + -fno-schedule-insns                76.78              10,300
#       + -mtune=74kc                        76.17              10,228
#       + -frename-registers                 75.98              10,132
#
# Scheduling before register allocation makes the decoder spill more to the stack. The other
# flags that were tried gained less than 0.2 instructions per byte.
DECODER_FLAGS := -O2 -fno-schedule-insns -mtune=74kc -frename-registers

LOADER_SOURCES := $(wildcard start/*.S console/*.cpp boot/*.cpp)
LOADER_OBJECTS := $(LOADER_SOURCES:%=$(BUILD)/mips/%.o) $(BUILD)/mips/LzmaDec.o
LOADER_ARCHIVE := $(BUILD)/mips/loader.a
LINK_MAP := $(BUILD)/mips/image/loader.ld
LOADER := $(LOADER_ARCHIVE) $(LINK_MAP)

$(BUILD)/mips/%.cpp.o: %.cpp Makefile | packages
	$(announce)
	@$(CROSS)g++ $(LOADER_FLAGS) -c $< -o $@

$(BUILD)/mips/%.S.o: %.S Makefile | packages
	$(announce)
	@$(CROSS)gcc $(MIPS_FLAGS) -Wa,--fatal-warnings -c $< -o $@

# The source is no prerequisite here, since it may be yet to be installed.
$(BUILD)/mips/LzmaDec.o: Makefile | packages
	$(announce)
	@$(CROSS)gcc $(MIPS_FLAGS) $(DECODER_FLAGS) -c /usr/include/lzma/LzmaDec.c -o $@

$(BUILD)/mips/%.ld: %.ld board/board.h Makefile | packages
	$(announce)
	@$(CROSS)gcc -E -P -undef -x c -I. $< -o $@

$(LOADER_ARCHIVE): $(LOADER_OBJECTS)
	$(announce)
	@rm -f $@ && $(CROSS)ar rcs $@ $^

# ---- The boot image ---------------------------------------------------------------------------

HOST_FLAGS := $(COMMON_FLAGS) $(CXX_LANGUAGE) -O2 -DCROSS='"$(CROSS)"' \
    -DLINK_MAP='"$(LINK_MAP)"' -DLOADER_ARCHIVE='"$(LOADER_ARCHIVE)"'

host_objects = $(1:%=$(BUILD)/host/%.o)
IMAGE_OBJECTS := $(call host_objects,image/host.cpp image/loader_image.cpp image/boot_file.cpp)

$(BUILD)/host/%.cpp.o: %.cpp Makefile | packages
	$(announce)
	@$(CXX) $(HOST_FLAGS) -c $< -o $@

$(BUILD)/make_image: $(call host_objects,image/make_image.cpp) $(IMAGE_OBJECTS)
	$(announce)
	@$(CXX) $^ -o $@

# Made anew every time: a file's date does not tell which kernel the last image carried.
image: $(BUILD)/make_image $(LOADER)
	@$(BUILD)/make_image "$$KERNEL" "$(IMAGE)" "$$RAM_MIB"

# ---- The emulated board -----------------------------------------------------------------------

BOARD_OBJECTS := $(IMAGE_OBJECTS) \
    $(call host_objects,emulator/emulated_board.cpp emulator/uart.cpp emulator/boot_loader.cpp)
SAMPLE_KERNEL := $(BUILD)/sample_kernel.bin
SAMPLE_IMAGE := $(BUILD)/sample_boot.elf

$(BUILD)/run_image $(BUILD)/bench: $(BUILD)/%: $(BUILD)/host/emulator/%.cpp.o $(BOARD_OBJECTS)
	$(announce)
	@$(CXX) $^ -lunicorn -o $@

$(SAMPLE_KERNEL): $(addprefix $(BUILD)/mips/emulator/sample_kernel.,ld cpp.o) $(LOADER_ARCHIVE)
	$(announce)
	@$(CROSS)ld --fatal-warnings -T $^ -o $(@:.bin=.elf)
	@$(CROSS)objcopy -O binary $(@:.bin=.elf) $@

RUN_TOOLS := $(BUILD)/make_image $(BUILD)/run_image $(LOADER) $(SAMPLE_KERNEL)

# IMAGE is what gets flashed, so the sample must stay out of it. An empty KERNEL is a slip and no
# wish for the sample: it goes to `image`, which refuses it.
ifeq ($(KERNEL_ORIGIN),undefined)
run: $(RUN_TOOLS)
	@$(BUILD)/make_image "$(SAMPLE_KERNEL)" "$(SAMPLE_IMAGE)" "$$RAM_MIB"
	@$(BUILD)/run_image "$(SAMPLE_IMAGE)" "$$RAM_MIB"
else
run: image $(BUILD)/run_image
	@$(BUILD)/run_image "$(IMAGE)" "$$RAM_MIB"
endif

# The toolchain's C library is real MIPS code of a kernel's size, and on every machine that builds.
bench: $(BUILD)/bench $(LOADER)
	@$(BUILD)/bench "$$(realpath "$$($(CROSS)gcc -print-file-name=libc.so.6)")" "$$RAM_MIB"

# ---- Tests ------------------------------------------------------------------------------------

$(BUILD)/run_tests: $(call host_objects,$(wildcard tests/*.cpp)) $(BOARD_OBJECTS)
	$(announce)
	@$(CXX) $^ -lgmock -lgtest -lgtest_main -pthread -lunicorn -llzma -o $@

test: $(BUILD)/run_tests $(RUN_TOOLS)
	@$(BUILD)/run_tests

# ---- Housekeeping -----------------------------------------------------------------------------

CXX_FILES := $(wildcard */*.h */*.cpp)

format: | packages
	clang-format -i $(CXX_FILES)

check-format: | packages
	@clang-format --dry-run --Werror $(CXX_FILES)

clean:
	rm -rf $(BUILD)

-include $(wildcard $(BUILD)/mips/*.d $(BUILD)/*/*/*.d)
