// The archive reader: libarchive recognises and reads the archive; this file only feeds it the
// caller's bytes, picks the regular members and gives their names in UTF-8 (the rule is at the
// top of archive_reader.h).
#include "export/archive_reader.h"

#include "export/archive_library.h"
#include "export/utf8.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace vorahead_export {

namespace {

// The library's functions, once read_archive has found it loaded.
const ArchiveLibrary& lib() { return *archive_library(); }

// Member data goes to the sink in blocks of at most this size, and `more` is asked for as much.
constexpr size_t DATA_BLOCK_SIZE = size_t{64} * 1024;

// A byte-for-byte header charset: each stored byte comes back as the code point of its value.
constexpr const char* HEADER_CHARSET_OPTION = "hdrcharset=ISO-8859-1";
// The locale libarchive converts names into, on the calling thread only.
constexpr const char* UTF8_LOCALE = "C.UTF-8";

// The error number libarchive gives "Unrecognized archive format" (its ARCHIVE_ERRNO_FILE_FORMAT,
// which is EILSEQ where the system has no EFTYPE).
#ifdef EFTYPE
constexpr int UNRECOGNISED_FORMAT_ERRNO = EFTYPE;
#else
constexpr int UNRECOGNISED_FORMAT_ERRNO = EILSEQ;
#endif

constexpr const char* REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr wchar_t LAST_ONE_BYTE_CHARACTER = 0xFF;
constexpr wchar_t FIRST_C1_CONTROL = 0x80;
constexpr wchar_t LAST_C1_CONTROL = 0x9F;

// Code page 932 lead and trail bytes: a failing lead byte followed by a trail byte is one
// character that did not convert, so it gets one U+FFFD.
constexpr unsigned char LEAD_LOW_FIRST = 0x81;
constexpr unsigned char LEAD_LOW_LAST = 0x9F;
constexpr unsigned char LEAD_HIGH_FIRST = 0xE0;
constexpr unsigned char LEAD_HIGH_LAST = 0xFC;
constexpr unsigned char TRAIL_LOW_FIRST = 0x40;
constexpr unsigned char TRAIL_LOW_LAST = 0x7E;
constexpr unsigned char TRAIL_HIGH_FIRST = 0x80;
constexpr unsigned char TRAIL_HIGH_LAST = 0xFC;

bool is_lead(unsigned char b) {
  return (b >= LEAD_LOW_FIRST && b <= LEAD_LOW_LAST) ||
         (b >= LEAD_HIGH_FIRST && b <= LEAD_HIGH_LAST);
}

bool is_trail(unsigned char b) {
  return (b >= TRAIL_LOW_FIRST && b <= TRAIL_LOW_LAST) ||
         (b >= TRAIL_HIGH_FIRST && b <= TRAIL_HIGH_LAST);
}

// Decodes code page 932 bytes with iconv; returns false when some byte or pair did not convert
// (each such one is a U+FFFD in `out`).
bool cp932_to_utf8(const std::string& in, std::string& out) {
  out.clear();
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (std::all_of(in.begin(), in.end(), ascii)) {
    out = in;
    return true;
  }
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure value
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (size_t i = 0; i < in.size(); ++i) out += REPLACEMENT_CHARACTER;
    return in.empty();
  }
  bool exact = true;
  char* in_at = const_cast<char*>(in.data());  // iconv's interface is not const
  size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_at = buffer;
    size_t out_left = sizeof buffer;
    const size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    out.append(buffer, static_cast<size_t>(out_at - buffer));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: the byte (or pair) at in_at does not convert.
    const auto b = static_cast<unsigned char>(*in_at);
    const size_t skip =
        is_lead(b) && in_left >= 2 && is_trail(static_cast<unsigned char>(in_at[1])) ? 2 : 1;
    out += REPLACEMENT_CHARACTER;
    exact = false;
    in_at += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return exact;
}

// LZH level-0 names: libarchive turned every '\' into '/', a trail byte 0x5C among them.
void restore_backslash_trail_bytes(std::string& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (!is_lead(static_cast<unsigned char>(bytes[i]))) continue;
    if (bytes[i + 1] == '/') bytes[i + 1] = '\\';
    ++i;  // the pair ends here
  }
}

// ---------------------------------------------------------------------------------------------
// Where libarchive's bytes come from.

// The caller's first block, then `more` (none while probing, which ends after the first block).
struct StreamSource {
  const unsigned char* first;
  size_t first_length;
  bool first_given;
  const ReadMore* more;
  std::vector<unsigned char> buffer;
  std::string error;  // why `more` failed, when it did
  bool failed;
  bool ended;  // `more` said the end (or failed): libarchive may ask again, `more` is not
};

la_ssize_t stream_read(struct archive* a, void* data, const void** block) {
  auto* source = static_cast<StreamSource*>(data);
  if (!source->first_given) {
    source->first_given = true;
    if (source->first_length > 0) {
      *block = source->first;
      return static_cast<la_ssize_t>(source->first_length);
    }
  }
  if (source->more == nullptr || source->ended) return 0;
  source->buffer.resize(DATA_BLOCK_SIZE);
  const long n = (*source->more)(source->buffer.data(), source->buffer.size(), source->error);
  source->ended = n <= 0;
  if (n < 0) {
    source->failed = true;
    lib().archive_set_error(a, EIO, "%s", source->error.c_str());
    return ARCHIVE_FATAL;
  }
  *block = source->buffer.data();
  return n;
}

// The caller's file itself, for the formats that seek, when it can: read with `more`, moved with
// `seek`; no first block, the reading starts over at the file's start.
struct SeekableSource {
  const ReadMore* more;
  const SeekTo* seek;
  std::vector<unsigned char> buffer;
  std::string error;
};

la_ssize_t seekable_read(struct archive* a, void* data, const void** block) {
  auto* source = static_cast<SeekableSource*>(data);
  source->buffer.resize(DATA_BLOCK_SIZE);
  const long n = (*source->more)(source->buffer.data(), source->buffer.size(), source->error);
  if (n < 0) {
    lib().archive_set_error(a, EIO, "%s", source->error.c_str());
    return ARCHIVE_FATAL;
  }
  *block = source->buffer.data();
  return n;
}

la_int64_t seekable_seek(struct archive* /*a*/, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<SeekableSource*>(data);
  const long long at = (*source->seek)(offset, whence);
  return at < 0 ? ARCHIVE_FATAL : at;
}

la_int64_t seekable_skip(struct archive* /*a*/, void* data, la_int64_t request) {
  auto* source = static_cast<SeekableSource*>(data);
  return (*source->seek)(request, SEEK_CUR) < 0 ? 0 : request;
}

// A temporary file holding the whole archive, for the formats that seek (7z keeps its index at
// the end); memory stays bounded, the disk holds the copy until the read ends.
struct Spool {
  std::FILE* file = nullptr;
  std::vector<unsigned char> buffer;
  ~Spool() {
    if (file != nullptr) std::fclose(file);
  }
};

la_ssize_t spool_read(struct archive* a, void* data, const void** block) {
  auto* spool = static_cast<Spool*>(data);
  spool->buffer.resize(DATA_BLOCK_SIZE);
  const size_t n = std::fread(spool->buffer.data(), 1, spool->buffer.size(), spool->file);
  if (n == 0 && std::ferror(spool->file)) {
    lib().archive_set_error(a, errno, "%s", std::strerror(errno));
    return ARCHIVE_FATAL;
  }
  *block = spool->buffer.data();
  return static_cast<la_ssize_t>(n);
}

la_int64_t spool_seek(struct archive* /*a*/, void* data, la_int64_t offset, int whence) {
  auto* spool = static_cast<Spool*>(data);
  if (fseeko(spool->file, static_cast<off_t>(offset), whence) != 0) return ARCHIVE_FATAL;
  return ftello(spool->file);
}

la_int64_t spool_skip(struct archive* /*a*/, void* data, la_int64_t request) {
  auto* spool = static_cast<Spool*>(data);
  if (fseeko(spool->file, static_cast<off_t>(request), SEEK_CUR) != 0) return 0;
  return request;
}

// Copies the first block and the rest of the stream into the spool's file; false with the
// reason in `error` when the stream or the file fails.
bool fill_spool(Spool& spool, StreamSource& source, std::string& error) {
  spool.file = std::tmpfile();
  if (spool.file == nullptr) {
    error = std::string("no temporary file for the archive: ") + std::strerror(errno);
    return false;
  }
  std::vector<unsigned char> block(DATA_BLOCK_SIZE);
  const unsigned char* bytes = source.first;
  long n = static_cast<long>(source.first_length);
  while (n > 0) {
    if (std::fwrite(bytes, 1, static_cast<size_t>(n), spool.file) != static_cast<size_t>(n)) {
      error =
          std::string("cannot write the temporary copy of the archive: ") + std::strerror(errno);
      return false;
    }
    n = (*source.more)(block.data(), block.size(), source.error);
    bytes = block.data();
  }
  if (n < 0) {
    error = source.error;
    return false;
  }
  if (std::fflush(spool.file) != 0 || fseeko(spool.file, 0, SEEK_SET) != 0) {
    error =
        std::string("cannot read back the temporary copy of the archive: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// libarchive set up for the formats and filters wanted.

enum class FormatSet {
  PROBE,      // everything read_archive reads, to recognise an archive
  STREAMED,   // everything that reads front to back
  SEVEN_ZIP,  // 7z alone, which needs to seek
};

struct ArchiveFree {
  void operator()(struct archive* a) const { lib().archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFree>;

// No format that can take plain text for an archive (mtree, raw, empty), and no filter that runs
// an outside program (lrzip, lzop, grzip) or looks for text (uuencode).
// How the archives begin whose readers cost the most to set up (each allocates and clears a
// large state when registered): 7z, RAR and RAR 5, and the programs that may carry one as a
// self-extracting archive (Windows and ELF executables), which those readers also look inside.
// A probe registers them only for a block that begins so; every other file skips their cost.
bool may_be_costly_format(const unsigned char* first, size_t length) {
  static const std::string STARTS[] = {std::string("7z\xBC\xAF\x27\x1C", 6), "Rar!", "MZ",
                                       "\x7F"
                                       "ELF"};
  return std::any_of(std::begin(STARTS), std::end(STARTS), [&](const std::string& start) {
    return length >= start.size() && std::memcmp(first, start.data(), start.size()) == 0;
  });
}

ArchivePtr new_reader(FormatSet set, bool costly_formats = true) {
  ArchivePtr a(lib().archive_read_new());
  if (!a) return a;
  struct archive* p = a.get();
  if (set != FormatSet::STREAMED && costly_formats) lib().archive_read_support_format_7zip(p);
  if (set != FormatSet::SEVEN_ZIP) {
    lib().archive_read_support_format_zip_streamable(p);
    lib().archive_read_support_format_lha(p);
    lib().archive_read_support_format_tar(p);
    lib().archive_read_support_format_cpio(p);
    if (costly_formats) {
      lib().archive_read_support_format_rar(p);
      lib().archive_read_support_format_rar5(p);
    }
    lib().archive_read_support_format_cab(p);
    lib().archive_read_support_format_iso9660(p);
    lib().archive_read_support_filter_gzip(p);
    lib().archive_read_support_filter_bzip2(p);
    lib().archive_read_support_filter_compress(p);
    lib().archive_read_support_filter_xz(p);
    lib().archive_read_support_filter_lzma(p);
    lib().archive_read_support_filter_lzip(p);
    lib().archive_read_support_filter_lz4(p);
    lib().archive_read_support_filter_zstd(p);
  }
  return a;
}

std::string message_of(struct archive* a) {
  const char* message = lib().archive_error_string(a);
  if (message != nullptr && *message != '\0') return message;
  const int number = lib().archive_errno(a);
  if (number != 0) return std::strerror(number);
  return "unreadable archive data";
}

enum class Recognition {
  NO,          // no archive: nothing libarchive reads starts like this
  YES,         // the start of an archive
  NEEDS_MORE,  // compressed, and the first block decompresses to too little to tell
};

// What libarchive takes `first` for, from `first` alone. A compression filter fills its whole
// output block before the format is looked at, so a compressed archive longer than the first
// block fails with the filter's "truncated input" instead of the format check's "Unrecognized
// archive format", which is the one failure that means no archive.
Recognition recognise(const unsigned char* first, size_t first_length, FormatSet set) {
  ArchivePtr a =
      new_reader(set, set != FormatSet::PROBE || may_be_costly_format(first, first_length));
  if (!a) return Recognition::NO;
  StreamSource source{first, first_length, false, nullptr, {}, {}, false, false};
  if (lib().archive_read_open(a.get(), &source, nullptr, stream_read, nullptr) == ARCHIVE_OK) {
    return Recognition::YES;
  }
  return lib().archive_errno(a.get()) == UNRECOGNISED_FORMAT_ERRNO ? Recognition::NO
                                                                   : Recognition::NEEDS_MORE;
}

// libarchive converts names into the locale of the calling thread: a UTF-8 character type,
// made once for the process and never changed, so that every thread may use it at once. Making
// and freeing one for each archive cost a trip through the C library's locale data under its
// lock every time.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(process_locale()) {}
  locale_t get() const { return locale_; }

 private:
  static locale_t process_locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, UTF8_LOCALE, static_cast<locale_t>(0));
    return locale;
  }
  locale_t locale_;
};

// Makes a locale the calling thread's for as long as it lives, around libarchive's calls that
// convert names only: the sink runs in the caller's locale, and the process's is never touched.
// Without the UTF-8 locale (a system that lacks it) names are converted as the caller's locale
// has it.
class InLocale {
 public:
  explicit InLocale(const Utf8Locale& locale) {
    if (locale.get() != static_cast<locale_t>(0)) previous_ = uselocale(locale.get());
  }
  ~InLocale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

MemberName name_of(struct archive* a, struct archive_entry* entry) {
  const wchar_t* characters = lib().archive_entry_pathname_w(entry);
  const char* utf8 = lib().archive_entry_pathname_utf8(entry);
  if (characters == nullptr || utf8 == nullptr || *characters == L'\0') {
    return MemberName{REPLACEMENT_CHARACTER, "", false};
  }
  NameOrigin origin = NameOrigin::DOS;
  switch (lib().archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_LHA:
      origin = NameOrigin::LZH;
      break;
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR_V5:
      origin = NameOrigin::UNICODE;
      break;
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_ISO9660:
      origin = NameOrigin::UNIX;
      break;
    default:
      break;
  }
  return decode_member_name(characters, utf8, origin);
}

bool is_regular_member(struct archive_entry* entry) {
  return lib().archive_entry_filetype(entry) == AE_IFREG &&
         lib().archive_entry_hardlink(entry) == nullptr;
}

// The members of an opened archive, to the sink.
ArchiveOutcome read_members(struct archive* a, const Utf8Locale& utf8, MemberSink& sink,
                            std::string& error) {
  std::vector<unsigned char> block(DATA_BLOCK_SIZE);
  for (;;) {
    struct archive_entry* entry = nullptr;
    int header = ARCHIVE_OK;
    MemberName name;
    {
      const InLocale in_utf8(utf8);
      header = lib().archive_read_next_header(a, &entry);
      if (entry != nullptr && is_regular_member(entry)) name = name_of(a, entry);
    }
    if (header == ARCHIVE_EOF) return ArchiveOutcome::READ;
    // A damaged header (RETRY) or a fatal one: nothing after it can be trusted.
    if (header == ARCHIVE_FATAL || header == ARCHIVE_RETRY || entry == nullptr) {
      error = message_of(a);
      return ArchiveOutcome::BROKEN;
    }
    if (!is_regular_member(entry)) continue;
    if (!sink.member_start(name)) continue;
    if (header == ARCHIVE_FAILED) {
      sink.member_end(MemberEnd::FAILED, message_of(a));
      continue;
    }
    for (;;) {
      const la_ssize_t n = lib().archive_read_data(a, block.data(), block.size());
      if (n > 0) {
        sink.member_data(block.data(), static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        sink.member_end(MemberEnd::READ, "");
      } else if (n == ARCHIVE_FATAL) {
        error = message_of(a);
        sink.member_end(MemberEnd::ABANDONED, error);
        return ArchiveOutcome::BROKEN;
      } else {
        // Encrypted, a compression libarchive lacks, a bad checksum: this member only.
        sink.member_end(MemberEnd::FAILED, message_of(a));
      }
      break;
    }
  }
}

ArchiveOutcome read_streamed(StreamSource& source, MemberSink& sink, std::string& error) {
  const Utf8Locale utf8;
  ArchivePtr a = new_reader(FormatSet::STREAMED);
  if (!a) {
    error = "libarchive could not start";
    return ArchiveOutcome::BROKEN;
  }
  int opened = ARCHIVE_OK;
  {
    const InLocale in_utf8(utf8);  // the header charset is set up for this locale
    lib().archive_read_set_options(a.get(), HEADER_CHARSET_OPTION);
    opened = lib().archive_read_open(a.get(), &source, nullptr, stream_read, nullptr);
  }
  ArchiveOutcome outcome = ArchiveOutcome::BROKEN;
  if (opened != ARCHIVE_OK) {
    error = message_of(a.get());
  } else {
    outcome = read_members(a.get(), utf8, sink, error);
  }
  // A filter reports its input cut short; the reason is the caller's read error.
  if (outcome == ArchiveOutcome::BROKEN && source.failed) error = source.error;
  return outcome;
}

// The formats that seek, on callbacks that read and move either the caller's file or a spool.
struct SeekingCallbacks {
  void* data;
  archive_read_callback* read;
  archive_seek_callback* seek;
  archive_skip_callback* skip;
};

ArchiveOutcome read_seeking(const SeekingCallbacks& callbacks, MemberSink& sink,
                            std::string& error) {
  const Utf8Locale utf8;
  ArchivePtr a = new_reader(FormatSet::SEVEN_ZIP);
  if (!a) {
    error = "libarchive could not start";
    return ArchiveOutcome::BROKEN;
  }
  lib().archive_read_set_callback_data(a.get(), callbacks.data);
  lib().archive_read_set_read_callback(a.get(), callbacks.read);
  lib().archive_read_set_seek_callback(a.get(), callbacks.seek);
  lib().archive_read_set_skip_callback(a.get(), callbacks.skip);
  int opened = ARCHIVE_OK;
  {
    const InLocale in_utf8(utf8);
    opened = lib().archive_read_open1(a.get());
  }
  if (opened != ARCHIVE_OK) {
    error = message_of(a.get());
    return ArchiveOutcome::BROKEN;
  }
  return read_members(a.get(), utf8, sink, error);
}

ArchiveOutcome read_spooled(StreamSource& source, MemberSink& sink, std::string& error) {
  Spool spool;
  if (!fill_spool(spool, source, error)) return ArchiveOutcome::BROKEN;
  return read_seeking({&spool, spool_read, spool_seek, spool_skip}, sink, error);
}

}  // namespace

MemberName decode_member_name(const std::wstring& characters, const std::string& utf8,
                              NameOrigin origin) {
  if (origin == NameOrigin::UNICODE) return MemberName{utf8, utf8, true};
  const bool from_lzh = origin == NameOrigin::LZH;
  bool one_byte = true;
  bool has_c1 = false;
  for (const wchar_t c : characters) {
    if (c > LAST_ONE_BYTE_CHARACTER) one_byte = false;
    if (c >= FIRST_C1_CONTROL && c <= LAST_C1_CONTROL) has_c1 = true;
  }
  if (!one_byte) return MemberName{utf8, utf8, true};
  std::string bytes;
  bytes.reserve(characters.size());
  for (const wchar_t c : characters) bytes += static_cast<char>(static_cast<unsigned char>(c));
  if (from_lzh) restore_backslash_trail_bytes(bytes);
  if (origin == NameOrigin::UNIX && utf8_valid(bytes)) return MemberName{bytes, bytes, true};
  MemberName name{"", bytes, true};
  name.exact = cp932_to_utf8(bytes, name.utf8);
  // Not code page 932, and no C1 control that would mark it as bytes: a Unicode name.
  if (!name.exact && !from_lzh && !has_c1) return MemberName{utf8, utf8, true};
  return name;
}

bool archive_reader_load(std::string& error) {
  if (archive_library(&error) != nullptr) return true;
  error = "cannot load libarchive: " + error;
  return false;
}

ArchiveOutcome read_archive(const unsigned char* first, size_t first_length, const ReadMore& more,
                            MemberSink& sink, std::string& error, const SeekTo* seek) {
  error.clear();
  if (!archive_reader_load(error)) return ArchiveOutcome::BROKEN;
  if (recognise(first, first_length, FormatSet::PROBE) == Recognition::NO) {
    return ArchiveOutcome::NOT_AN_ARCHIVE;
  }
  StreamSource source{first, first_length, false, &more, {}, {}, false, false};
  if (recognise(first, first_length, FormatSet::SEVEN_ZIP) == Recognition::YES) {
    // The file itself where it seeks: no copy of a large archive on the disk (or, where the
    // temporary folder is in memory, in memory).
    if (seek != nullptr && (*seek)(0, SEEK_SET) == 0) {
      SeekableSource file{&more, seek, {}, {}};
      return read_seeking({&file, seekable_read, seekable_seek, seekable_skip}, sink, error);
    }
    return read_spooled(source, sink, error);
  }
  return read_streamed(source, sink, error);
}

}  // namespace vorahead_export
