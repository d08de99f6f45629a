// Vora-like data for the benchmarks: a header block of label lines and key directives, then a
// body of one of three kinds, all with CR LF line ends. The same seed and kind always give the
// same bytes.
#ifndef VORAHEAD_BENCH_VORA_DATA_H
#define VORAHEAD_BENCH_VORA_DATA_H

#include <cstddef>
#include <cstdint>
#include <string>

enum VoraDataKind : unsigned char {
  // Mostly ASCII music data, with lines of Japanese text, comment lines and a few stray
  // asterisks and quotes.
  VORA_DATA_MUSIC = 0,
  // Two lines in five of Japanese prose (kanji, kana, full-width punctuation and spaces), many
  // of them beginning with the first characters of a label, some after ";", "!" or a
  // full-width space; one in six of lyrics; the rest comments and music data.
  VORA_DATA_TEXT = 1,
  // Music data with asterisks and quoted syllables on nearly every line.
  VORA_DATA_DIRECTIVES = 2
};
constexpr int VORA_DATA_KINDS = 3;
constexpr const char* VORA_DATA_KIND_NAMES[VORA_DATA_KINDS] = {"music", "text", "directives"};

// Appends about `size` bytes of one file's data to `out` (the last line is finished, so it may
// run a line past `size`). With `end_with_ctrl_z` the data ends in 0x1A, as older editors wrote.
// Without `with_header` the header block is left out and the body, the same from the same seed,
// runs on to the same size: a file with no header item, which tells what the items cost.
void vora_data_generate(std::uint64_t seed, std::size_t size, bool end_with_ctrl_z,
                        std::string& out, VoraDataKind kind = VORA_DATA_MUSIC,
                        bool with_header = true);
// The kind of the given name (one of VORA_DATA_KIND_NAMES); false if there is none.
bool vora_data_kind_named(const char* name, VoraDataKind& kind);

#endif
