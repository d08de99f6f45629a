/* The host's C library headers name this file for a 32-bit x86 target. The DOS build uses no
   function of that library, only the constants and types of <cstdint> and friends, so an empty
   file stands in for the one the i386 C library package would install. */
