// The argument vector of the DOS program, from the command tail in the program segment prefix,
// with wildcard patterns expanded through DOS find-first/find-next (4Eh, 4Fh). The names come in
// the order DOS finds them: on a FAT disk the order of the directory, in DOSBox by name.
#include "platform/dos/command_line.h"
#include "platform/dos/dos.h"

namespace {

// The disk transfer area find-first and find-next fill; the found name is at FIND_NAME.
constexpr int FIND_AREA_SIZE = 43;
constexpr int FIND_NAME = 0x1E;
// Normal files only (read-only and archived ones included): no directories, hidden or system
// files, no volume label.
constexpr unsigned FIND_ATTRIBUTES = 0;

ArgumentVector arguments;
char find_area[FIND_AREA_SIZE];
char program_name[PSP_COMMAND_TAIL_MAX + 1];

bool find_file(const char* pattern, bool first, char (&name)[FOUND_NAME_MAX + 1]) {
  if (first) {
    DosCall dta{dos_function(DOS_SET_DTA), 0, 0, dos_offset(find_area)};
    dos_call(dta);
  }
  DosCall find =
      first ? DosCall{dos_function(DOS_FIND_FIRST), 0, FIND_ATTRIBUTES, dos_offset(pattern)}
            : DosCall{dos_function(DOS_FIND_NEXT), 0, 0, 0};
  if (!dos_call(find)) return false;
  for (int i = 0; i <= FOUND_NAME_MAX; ++i) {
    name[i] = find_area[FIND_NAME + i];
    if (name[i] == '\0') break;
  }
  name[FOUND_NAME_MAX] = '\0';
  return true;
}

// The program's own path, which DOS 3 and later place after the environment's strings.
void load_program_name() {
  const unsigned env = dos_far_byte(dos_psp_segment, PSP_ENVIRONMENT_SEGMENT) |
                       (dos_far_byte(dos_psp_segment, PSP_ENVIRONMENT_SEGMENT + 1) << 8);
  if (env == 0) return;
  // Strings end at an empty one; the walk stays within the environment's 32 KiB limit.
  unsigned at = 0;
  while (at < 0x8000 && dos_far_byte(env, at) != 0) {
    while (at < 0x8000 && dos_far_byte(env, at) != 0) ++at;
    ++at;
  }
  if (at >= 0x8000) return;
  ++at;  // the empty string
  // A count of the strings that follow, 1 from DOS 3 on.
  if (dos_far_byte(env, at) == 0 && dos_far_byte(env, at + 1) == 0) return;
  at += 2;
  for (int i = 0; i < PSP_COMMAND_TAIL_MAX; ++i) {
    program_name[i] = static_cast<char>(dos_far_byte(env, at + i));
    if (program_name[i] == '\0') break;
  }
}

}  // namespace

extern "C" {

char** dos_argv;

// Called by the start-up: builds the vector, leaves it in dos_argv and returns argc.
int dos_arguments() {
  load_program_name();
  char tail[PSP_COMMAND_TAIL_MAX];
  int length = dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL);
  if (length > PSP_COMMAND_TAIL_MAX - 1) length = PSP_COMMAND_TAIL_MAX - 1;
  for (int i = 0; i < length; ++i)
    tail[i] = static_cast<char>(dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL + 1 + i));
  const int count = command_line_build(arguments, program_name, tail, length, find_file);
  dos_argv = arguments.vector;
  return count;
}
}
