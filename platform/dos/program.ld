/* A DOS executable (MZ) whose code, data, .bss and stack share one 64 KiB segment, so that
   CS = DS = ES = SS and the compiler's flat near pointers are plain offsets in it.

   The image is linked at offset 0 of that segment; the 32-byte MZ header in front of it is
   written by this script, with the sizes taken from the link itself. DOS gives the program the
   image plus exactly the memory for .bss and the stack (minimum = maximum extra paragraphs),
   which leaves the rest free for a program that starts another one. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 8192;  /* the deepest call chain uses about 2 KiB */
MZ_HEADER_SIZE = 32;

SECTIONS
{
  .text 0 : AT(MZ_HEADER_SIZE) {
    *(.text.start)
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __image_end = .;

  /* Global constructors would need a run-time of their own; there must be none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "global constructors are not supported")

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  __stack_top = ALIGN(__bss_end, 16) + STACK_SIZE;
  ASSERT(__stack_top <= 0xFFFE, "code, data and stack do not fit in one 64 KiB segment")

  __file_size = MZ_HEADER_SIZE + __image_end;
  __extra_paragraphs = (__stack_top - __image_end + 15) / 16;

  /* Placed above the segment so that it overlaps nothing; only its load address counts. */
  .mz 0x10000 : AT(0) {
    SHORT(0x5A4D)                       /* "MZ" */
    SHORT(__file_size % 512)            /* bytes in the last 512-byte page */
    SHORT((__file_size + 511) / 512)    /* pages in the file, header included */
    SHORT(0)                            /* relocations: none, the image has no far pointers */
    SHORT(MZ_HEADER_SIZE / 16)          /* header size in paragraphs */
    SHORT(__extra_paragraphs)           /* minimum extra paragraphs */
    SHORT(__extra_paragraphs)           /* maximum extra paragraphs */
    SHORT(0)                            /* SS, relative to the image */
    SHORT(__stack_top)                  /* SP */
    SHORT(0)                            /* checksum, unused */
    SHORT(_start)                       /* IP */
    SHORT(0)                            /* CS, relative to the image */
    SHORT(0x1C)                         /* offset of the (empty) relocation table */
    SHORT(0)                            /* overlay number */
    LONG(0)                             /* padding to MZ_HEADER_SIZE */
  }

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
