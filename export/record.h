// One output record a file (or an archive member, or an archive that broke), in JSON Lines, CSV
// or TSV. A record is text made in full before it is written, so that workers make them and
// one writer prints them in order.
#ifndef VORAHEAD_EXPORT_RECORD_H
#define VORAHEAD_EXPORT_RECORD_H

#include <string>
#include <string_view>

#include <vorahead/header.h>

#include "export/text.h"
#include "platform/export_seam.h"

namespace vorahead_export {

enum class Format { JSONL, CSV, TSV };

// A member's name inside an archive: its UTF-8 form and its stored bytes when that is not
// exact.
struct EntryName {
  std::string utf8;
  std::string bytes;
  bool exact;
};

struct Record {
  const std::string* path;    // as given or found, bytes
  const EntryName* entry;     // the member's name; null for a file that is no member
  const std::string* error;   // the reason it could not be read; null when it was read
  const HeaderStore* fields;  // the fields read; not looked at when `error` is set
};

class RecordWriter {
 public:
  // `entries`: the output has the entry key or column (-a).
  RecordWriter(Format format, bool entries);
  // The header row of CSV and TSV (nothing for JSON Lines).
  void header_row(std::string& out) const;
  // Appends the record, line end included.
  void write(const Record& record, Cp932Decoder& decoder, std::string& out);

 private:
  void write_json(const Record& record, Cp932Decoder& decoder, std::string& out);
  void write_cells(const Record& record, Cp932Decoder& decoder, std::string& out);
  void append_cell(std::string_view utf8, std::string& out) const;

  // Reads the record's values out of the store and converts them.
  void convert_values(const HeaderStore* fields, Cp932Decoder& decoder);

  Format format_;
  bool entries_;
  std::string keys_[FIELD_COUNT];
  // What goes before a field's value's text in JSON Lines: ", ", its key, the value's own key
  // and the opening quote.
  std::string json_starts_[FIELD_COUNT];
  // Scratch space kept from record to record.
  std::string text_;
  int marks_[FIELD_COUNT] = {};
  char values_[FIELD_COUNT][VALUE_TEXT_MAX + 1] = {};
  RecordText texts_;  // the values read, in field order
};

}  // namespace vorahead_export

#endif
