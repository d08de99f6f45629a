// Start-up of a DOS program built as one 64 KiB segment (see program.ld). DOS has loaded the
// image, set CS:IP and SS:SP from the executable's header, and left the program segment prefix
// in DS and ES. This code points DS and ES at the program's own segment, clears the high half
// of ESP (the compiled code forms 32-bit addresses from it), zeroes .bss, and then runs
//   argc = dos_arguments(); status = main(argc, dos_argv); exit with status (int 21h, 4Ch).
// There are no global constructors to run: program.ld refuses to link any.

        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        mov     %ds, %bx                // the program segment prefix
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        movzwl  %sp, %esp
        xorl    %ebp, %ebp

        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb

        mov     %bx, dos_psp_segment

        calll   dos_arguments
        pushl   dos_argv
        pushl   %eax
        calll   _Z4mainiPPc             // main(int, char**): a freestanding build gives it no
                                        // C name, so it has its C++ one
        movb    $0x4C, %ah
        int     $0x21

        .section .bss
        .globl  dos_psp_segment
        .p2align 1
dos_psp_segment:
        .zero   2
