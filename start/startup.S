// The image's first instruction, and its only code that runs wherever it was loaded.
//
// It changes t0 to t3, ra and sp and no other general register: a0 to a3, s0 to s7 and fp are on
// their way from the board's boot loader to the kernel.

#include "board/board.h"

#define CP0_COUNT $9
#define CP0_COMPARE $11
#define CP0_STATUS $12
#define CP0_CAUSE $13
#define CP0_CONFIG $16
#define CP0_WATCH_LO $18
#define CP0_WATCH_HI $19

#define STATUS_CU0 0x10000000
#define STATUS_MODE_BITS 0x1F // IE, EXL, ERL and KSU: all clear is kernel mode, interrupts off
#define CONFIG_K0 7
#define CONFIG_K0_WRITE_BACK 3

        .set    noreorder       // Delay slots are filled by hand, and indented by one blank.
        .set    noat
        .section .start, "ax", @progbits
        .globl  startup

startup:
        mtc0    $zero, CP0_WATCH_LO
        mtc0    $zero, CP0_WATCH_HI
        mtc0    $zero, CP0_CAUSE

        mfc0    $t0, CP0_STATUS
        li      $t1, STATUS_CU0 | STATUS_MODE_BITS
        or      $t0, $t1
        xori    $t0, STATUS_MODE_BITS
        mtc0    $t0, CP0_STATUS
        ehb                     // No interrupt may slip in behind this point.

        mfc0    $t0, CP0_CONFIG
        li      $t1, ~CONFIG_K0
        and     $t0, $t1
        ori     $t0, CONFIG_K0_WRITE_BACK
        mtc0    $t0, CP0_CONFIG
        nop

        mtc0    $zero, CP0_COUNT
        mtc0    $zero, CP0_COMPARE
        ehb                     // The copy must see the new cache attribute of kseg0.

        // la gives a label's link address and bal the address where it really is.
        la      $t0, .Lhere
        bal     .Lhere
         nop
.Lhere:
        subu    $t0, $ra, $t0
        la      $t2, state      // The copy ends here, up to 7 bytes beyond the image's end.
        beqz    $t0, .Lclear_state
         nop

        // The build refuses an image that would overlap its copy.
        li      $t1, LINK_ADDRESS
        addu    $t0, $t1
.Lcopy_word:
        lw      $t3, 0($t0)
        sw      $t3, 0($t1)
        addiu   $t1, 4
        slt     $t3, $t1, $t2
        bnez    $t3, .Lcopy_word
         addiu  $t0, 4

        // The copy is still in the data cache, where instruction fetch does not look. The walk
        // leaves out a partial last line: no code lies that near the image's end.
        li      $t3, ~(CACHE_LINE - 1)
        li      $t0, LINK_ADDRESS & ~(CACHE_LINE - 1)
        and     $t1, $t2, $t3
.Lflush_line:
        beq     $t0, $t1, .Lflushed
         nop
        cache   DCACHE_HIT_WRITEBACK_INVALIDATE, 0($t0)
        cache   ICACHE_HIT_INVALIDATE, 0($t0)
        b       .Lflush_line
         addiu  $t0, CACHE_LINE
.Lflushed:
        sync                    // The write-backs must reach memory before the copy is fetched.

.Lclear_state:
        la      $t1, state_end
.Lclear_word:
        beq     $t2, $t1, .Lenter
         nop
        sw      $zero, 0($t2)
        b       .Lclear_word
         addiu  $t2, 4

.Lenter:
        la      $sp, stack_top - ARGUMENT_SAVE_AREA
        la      $t0, boot_main
        jr      $t0
         nop
