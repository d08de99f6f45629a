// Vora-like data for the benchmarks: a header block of label lines and key directives, then
// mostly music-data lines, with lines of Japanese text, comment lines and a few stray asterisks
// and quotes, all with CR LF line ends. The same seed always gives the same bytes.
#ifndef VORAHEAD_BENCH_VORA_DATA_H
#define VORAHEAD_BENCH_VORA_DATA_H

#include <cstddef>
#include <cstdint>
#include <string>

// Appends about `size` bytes of one file's data to `out` (the last line is finished, so it may
// run a line past `size`). With `end_with_ctrl_z` the data ends in 0x1A, as older editors wrote.
void vora_data_generate(std::uint64_t seed, std::size_t size, bool end_with_ctrl_z,
                        std::string& out);

#endif
