// DOSRUN: runs one program with its standard output and standard error redirected to files, and
// writes its exit status to a third file, for tests in a DOS shell that cannot redirect
// standard error or report a status.
//   DOSRUN BASE PROGRAM [ARGUMENTS]
// writes BASE.OUT, BASE.ERR and BASE.ST (the status in decimal). PROGRAM is started through
// DOS exec (4B00h) with ARGUMENTS as its command tail, exactly as typed: no quote is resolved
// and no wildcard expanded, so that the program's own start-up does that work. The runner's
// exit status is 0 when the program ran, 2 on a bad command line, 3 when a file could not be
// created and 4 when the program could not be started.
#include "platform/dos/dos.h"

extern "C" {

// The runner reads the raw command tail itself and hands main no vector.
char** dos_argv;
int dos_arguments() { return 0; }

// Where exec's caller keeps its stack: DOS 2 returns from exec with every register changed,
// SS:SP included, and only CS is known to be right afterwards (CS = DS = SS here).
unsigned long runner_saved_esp;
unsigned short runner_saved_ss;
}

namespace {

constexpr int NAME_MAX = 80;

// The parameter block of exec: environment (0 = a copy of the runner's), then far pointers to
// the command tail and to the two file control blocks.
struct ExecBlock {
  unsigned short environment;
  unsigned short tail_offset, tail_segment;
  unsigned short fcb1_offset, fcb1_segment;
  unsigned short fcb2_offset, fcb2_segment;
};

char tail[PSP_COMMAND_TAIL_MAX + 1];
int tail_length;
char child_tail[PSP_COMMAND_TAIL_MAX + 1];  // length byte, text, CR
char blank_fcb[37];
ExecBlock exec_block;

// Copies the next blank-separated word of the tail from `at` into `word`; returns the position
// after it.
int next_word(int at, char* word) {
  while (at < tail_length && tail[at] == ' ') ++at;
  int n = 0;
  for (; at < tail_length && tail[at] != ' '; ++at)
    if (n < NAME_MAX) word[n++] = tail[at];
  word[n] = '\0';
  return at;
}

void with_extension(char* to, const char* base, const char* extension) {
  int n = 0;
  for (; base[n] != '\0'; ++n) to[n] = base[n];
  for (int i = 0; extension[i] != '\0'; ++i) to[n++] = extension[i];
  to[n] = '\0';
}

bool create_file(const char* name, unsigned& handle) {
  DosCall create{dos_function(DOS_CREATE), 0, 0, dos_offset(name)};
  if (!dos_call(create)) return false;
  handle = create.ax;
  return true;
}

void close_file(unsigned handle) {
  DosCall close{dos_function(DOS_CLOSE), handle, 0, 0};
  dos_call(close);
}

unsigned duplicate(unsigned handle) {
  DosCall dup{dos_function(DOS_DUPLICATE), handle, 0, 0};
  dos_call(dup);
  return dup.ax;
}

void force_duplicate(unsigned from, unsigned to) {
  DosCall force{dos_function(DOS_FORCE_DUPLICATE), from, to, 0};
  dos_call(force);
}

bool exec(const char* program) {
  unsigned ax = dos_function(DOS_EXEC, 0);
  unsigned char failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "push %%ds\n\t"
      "push %%es\n\t"
      "movl %%esp, %%cs:runner_saved_esp\n\t"
      "mov %%ss, %%cs:runner_saved_ss\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "mov %%cs:runner_saved_ss, %%ss\n\t"
      "movl %%cs:runner_saved_esp, %%esp\n\t"
      "sti\n\t"
      "pop %%es\n\t"
      "pop %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %1"
      : "+a"(ax), "=q"(failed)
      : "d"(dos_offset(program)), "b"(dos_offset(&exec_block))
      : "ecx", "esi", "edi", "memory", "cc");
  return !failed;
}

void write_status(unsigned handle, unsigned status) {
  char digits[4];
  int n = 0;
  do {
    digits[3 - n++] = static_cast<char>('0' + status % 10);
    status /= 10;
  } while (status != 0 && n < 4);
  DosCall write{dos_function(DOS_WRITE), handle, static_cast<unsigned>(n),
                dos_offset(digits + 4 - n)};
  dos_call(write);
}

}  // namespace

int main(int, char**) {
  tail_length = dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL);
  if (tail_length > PSP_COMMAND_TAIL_MAX - 1) tail_length = PSP_COMMAND_TAIL_MAX - 1;
  for (int i = 0; i < tail_length; ++i) {
    tail[i] = static_cast<char>(dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL + 1 + i));
    if (tail[i] == '\r') tail_length = i;
  }

  char base[NAME_MAX + 1], program[NAME_MAX + 1];
  int at = next_word(0, base);
  at = next_word(at, program);
  if (base[0] == '\0' || program[0] == '\0') return 2;

  // The rest, blank in front included, as a command tail: what the shell would have passed.
  const int rest = tail_length - at;
  child_tail[0] = static_cast<char>(rest);
  for (int i = 0; i < rest; ++i) child_tail[1 + i] = tail[at + i];
  child_tail[1 + rest] = '\r';

  char name[NAME_MAX + 5];
  unsigned out, err, status;
  with_extension(name, base, ".OUT");
  if (!create_file(name, out)) return 3;
  with_extension(name, base, ".ERR");
  if (!create_file(name, err)) return 3;
  with_extension(name, base, ".ST");
  if (!create_file(name, status)) return 3;

  const unsigned saved_out = duplicate(DOS_STDOUT), saved_err = duplicate(DOS_STDERR);
  force_duplicate(out, DOS_STDOUT);
  force_duplicate(err, DOS_STDERR);
  close_file(out);
  close_file(err);

  const unsigned segment = dos_own_segment();
  exec_block = ExecBlock{0,
                         static_cast<unsigned short>(dos_offset(child_tail)),
                         static_cast<unsigned short>(segment),
                         static_cast<unsigned short>(dos_offset(blank_fcb)),
                         static_cast<unsigned short>(segment),
                         static_cast<unsigned short>(dos_offset(blank_fcb)),
                         static_cast<unsigned short>(segment)};
  const bool ran = exec(program);

  force_duplicate(saved_out, DOS_STDOUT);
  force_duplicate(saved_err, DOS_STDERR);
  close_file(saved_out);
  close_file(saved_err);

  if (ran) {
    DosCall child{dos_function(DOS_CHILD_STATUS), 0, 0, 0};
    dos_call(child);
    write_status(status, child.ax & 0xFF);
  }
  close_file(status);
  return ran ? 0 : 4;
}
