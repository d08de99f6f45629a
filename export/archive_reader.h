// Reads the regular members of an archive (zip, lzh, tar with or without compression, 7z, cpio,
// rar, cab, iso9660) through libarchive, handing each member's data to a sink in blocks, so that
// memory stays bounded whatever a member's size.
//
// A file is an archive when libarchive's format check takes its first block for one; the formats
// that can take plain text for an archive (mtree, raw, "empty") are left out, and so are the
// filters that run another program (lrzip, lzop, grzip) or look for text (uuencode). A file
// compressed with gzip, bzip2, xz, lzma, lzip, lz4, zstd or compress whose first block is too
// short to tell what it holds is read as an archive, and one that then turns out to hold none
// is BROKEN ("Unrecognized archive format"). A 7z archive, which keeps its index at its end, is
// copied to a temporary file first.
//
// Member names: libarchive reads every name with the header charset ISO-8859-1, under a UTF-8
// locale of the calling thread only, so each name arrives either as the characters of a name the
// archive stores as Unicode (the zip UTF-8 flag, pax headers, 7z, RAR 5, Joliet) or, for a name
// stored in no stated charset, as one character per stored byte. Then:
//   - A 7z or RAR 5 name, and any name with a character above U+00FF, is Unicode: `utf8` is it,
//     and `bytes` is its UTF-8 too (a 7z stores UTF-16: its exact form is its UTF-8).
//   - Any other name is taken as its stored bytes (`bytes`). Formats of DOS and Windows (LZH,
//     zip without the flag, RAR before 5, cab) wrote such names in the system's code page: they
//     are decoded as code page 932. Formats of Unix (tar without pax, cpio, iso9660) wrote them in
//     the writer's locale: bytes that are valid UTF-8 are UTF-8, others code page 932.
//   - In code page 932 a byte or a lead/trail pair that does not convert becomes one U+FFFD, and
//     `exact` is false.
//   - A name that could be either (all its characters at or below U+00FF, not all ASCII) is
//     taken as Unicode only when its bytes do not convert as code page 932 and it holds no C1
//     control character, which a Unicode name never does: "café" stored as UTF-8 stays "café",
//     and a Shift-JIS name stays Shift-JIS. An LZH name is never taken as Unicode so.
//   - LZH level-0 headers separate folders with '\'; libarchive turns it into '/' (so `bytes`
//     has '/' there), also where it was the second byte of a double-byte character, so a '/'
//     right after a lead byte is put back as that byte.
//   - A name libarchive cannot give at all (a Unicode name with invalid code units), or an
//     empty one, is U+FFFD with empty `bytes` and exact false.
#ifndef VORAHEAD_EXPORT_ARCHIVE_READER_H
#define VORAHEAD_EXPORT_ARCHIVE_READER_H

#include <cstddef>
#include <functional>
#include <string>

namespace vorahead_export {

// Reads more of the archive file after its first block: fills up to `size` bytes of `buffer`,
// returns how many, 0 at the end, -1 on a read error (then `error` holds the reason).
using ReadMore = std::function<long(unsigned char* buffer, size_t size, std::string& error)>;
// Moves the archive file's read position, as lseek does (whence SEEK_SET, SEEK_CUR or
// SEEK_END); returns the new position from the file's start, or -1 when the file cannot seek
// (a pipe). After a seek, `more` reads from the new position.
using SeekTo = std::function<long long(long long offset, int whence)>;

struct MemberName {
  std::string utf8;   // the member's name in UTF-8; U+FFFD where bytes did not convert
  std::string bytes;  // the name exactly as stored in the archive
  bool exact;         // false when utf8 holds U+FFFD put in for bytes that did not convert
};

enum class MemberEnd { READ, FAILED, ABANDONED };
// READ: every byte given; FAILED: this member could not be read (encrypted, a compression
// libarchive cannot undo), the reason given, the archive goes on; ABANDONED: the archive broke
// while this member was read: it gets no record of its own, read_archive returns BROKEN.

class MemberSink {
 public:
  virtual ~MemberSink() = default;
  // A regular member, in the order the archive stores them (directories, links, devices are
  // skipped). Return false to skip it (--include): then no data and no member_end for it.
  virtual bool member_start(const MemberName& name) = 0;
  virtual void member_data(const unsigned char* bytes, size_t length) = 0;
  virtual void member_end(MemberEnd end, const std::string& error) = 0;
};

enum class ArchiveOutcome { NOT_AN_ARCHIVE, READ, BROKEN };

// Loads libarchive (see archive_library.h) if it is not loaded yet; false, with the reason in
// `error`, if it cannot be. read_archive calls it; -a calls it at once, so that a missing
// library is told before any file is read.
bool archive_reader_load(std::string& error);

// If libarchive recognises `first` (the file's first block, as read) as the start of an
// archive (zip, lzh, tar with or without compression, 7z, ...), reads the archive: `first`, then
// `more` until the end, calling the sink for each regular member; returns READ, or BROKEN with
// libarchive's message in `error` (truncated, corrupt). NOT_AN_ARCHIVE: the sink was not called
// and `more` was never called, so the caller reads the file as a data file from where it is.
// Cheap for a file that is no archive (it is called for every file with -a). Thread-safe: any
// number of calls at once on different threads. `more` is not called again once it returned 0
// or -1, unless `seek` has moved the position since. The sink is called on the calling thread,
// in its locale.
//
// A format that must seek (7z keeps its index at the end) reads the file through `seek` and
// `more` when `seek` is given and works on the file; otherwise the archive is first copied to
// a temporary file.
ArchiveOutcome read_archive(const unsigned char* first, size_t first_length, const ReadMore& more,
                            MemberSink& sink, std::string& error, const SeekTo* seek = nullptr);

// Where a name comes from, for the rule at the top of this file.
enum class NameOrigin {
  DOS,      // zip, RAR before 5, cab: Unicode, or bytes in code page 932
  UNIX,     // tar, cpio, iso9660: Unicode, or bytes in UTF-8 or else code page 932
  LZH,      // bytes in code page 932 (or, rarely, UTF-16), with the level-0 separator rule
  UNICODE,  // 7z, RAR 5: always Unicode
};

// The name read_archive gives for what libarchive returned: `characters` are the code points
// of the name as libarchive gives it with the header charset ISO-8859-1, `utf8` the same in
// UTF-8. Exposed for the tests of the rule.
MemberName decode_member_name(const std::wstring& characters, const std::string& utf8,
                              NameOrigin origin);

}  // namespace vorahead_export

#endif
