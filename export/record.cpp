#include "export/record.h"

#include <cstring>

namespace vorahead_export {

namespace {

// What ends a field in JSON Lines after its value's text: the closing quote and where the value
// came from, in one piece.
const char* source_end(int mark) {
  return mark == SOURCE_KEY_DIRECTIVE ? "\", \"source\": \"key-directive\"}"
                                      : "\", \"source\": \"label-line\"}";
}

// Line ends: CSV rows end in CR LF (RFC 4180), JSON Lines and TSV in LF.
const char* line_end(Format format) { return format == Format::CSV ? "\r\n" : "\n"; }

}  // namespace

RecordWriter::RecordWriter(Format format, bool entries) : format_(format), entries_(entries) {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char key[LABEL_TEXT_MAX + 1];
    header_get_key(i, LABEL_TEXT_MAX, key);
    keys_[i] = key;
    json_starts_[i] = ", \"" + keys_[i] + "\": {\"value\": \"";
  }
}

void RecordWriter::convert_values(const HeaderStore* fields, Cp932Decoder& decoder) {
  texts_.clear();
  for (int i = 0; i < FIELD_COUNT; ++i) {
    // The mark alone first (no byte copied): a field that is not there has no value to copy.
    char none[1];
    marks_[i] = header_store_get_value(fields, i, 0, none);
    if (marks_[i] == SOURCE_NONE) continue;
    header_store_get_value(fields, i, VALUE_TEXT_MAX, values_[i]);
    texts_.add(values_[i], std::strlen(values_[i]));
  }
  texts_.convert(decoder);
}

void RecordWriter::append_cell(std::string_view utf8, std::string& out) const {
  if (format_ == Format::CSV) {
    append_csv_cell(utf8, out);
  } else {
    append_tsv_cell(utf8, out);
  }
}

void RecordWriter::header_row(std::string& out) const {
  if (format_ == Format::JSONL) return;
  const char separator = format_ == Format::CSV ? ',' : '\t';
  out += "path";
  if (entries_) {
    out += separator;
    out += "entry";
  }
  out += separator;
  out += "error";
  for (const auto& key : keys_) {
    out += separator;
    append_cell(key, out);
  }
  out += line_end(format_);
}

void RecordWriter::write(const Record& record, Cp932Decoder& decoder, std::string& out) {
  if (format_ == Format::JSONL) {
    write_json(record, decoder, out);
  } else {
    write_cells(record, decoder, out);
  }
}

// {"path": P, "path_bytes": H, "entry": E, "entry_bytes": H, "error": R, "fields": {...}}, the
// *_bytes keys only where the text is not exact, "entry" only with -a.
void RecordWriter::write_json(const Record& record, Cp932Decoder& decoder, std::string& out) {
  text_.clear();
  const bool path_exact = utf8_repaired(*record.path, text_);
  out += "{\"path\": \"";
  append_json_text(text_, out);
  out += '"';
  if (!path_exact) {
    out += ", \"path_bytes\": \"";
    append_hex(*record.path, out);
    out += '"';
  }
  if (entries_) {
    out += ", \"entry\": ";
    if (record.entry == nullptr) {
      out += "null";
    } else {
      append_json_string(record.entry->utf8, out);
      if (!record.entry->exact) {
        out += ", \"entry_bytes\": \"";
        append_hex(record.entry->bytes, out);
        out += '"';
      }
    }
  }
  if (record.error != nullptr) {
    out += ", \"error\": ";
    text_.clear();
    utf8_repaired(*record.error, text_);
    append_json_string(text_, out);
    out += ", \"fields\": {}}\n";
    return;
  }
  out += ", \"error\": null, \"fields\": {";
  convert_values(record.fields, decoder);
  std::size_t value = 0;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    if (marks_[i] == SOURCE_NONE) continue;
    const std::string& start = json_starts_[i];
    // The first field has no ", " before it.
    if (value == 0) {
      out.append(start, 2, std::string::npos);
    } else {
      out += start;
    }
    append_json_text(texts_.text(value), out);
    if (!texts_.exact(value)) {
      out += "\", \"value_bytes\": \"";
      append_hex(values_[i], out);
    }
    out += source_end(marks_[i]);
    ++value;
  }
  out += "}}\n";
}

void RecordWriter::write_cells(const Record& record, Cp932Decoder& decoder, std::string& out) {
  const char separator = format_ == Format::CSV ? ',' : '\t';
  text_.clear();
  utf8_repaired(*record.path, text_);
  append_cell(text_, out);
  if (entries_) {
    out += separator;
    if (record.entry != nullptr) append_cell(record.entry->utf8, out);
  }
  out += separator;
  if (record.error != nullptr) {
    text_.clear();
    utf8_repaired(*record.error, text_);
    append_cell(text_, out);
    out.append(FIELD_COUNT, separator);
    out += line_end(format_);
    return;
  }
  convert_values(record.fields, decoder);
  std::size_t value = 0;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    out += separator;
    if (marks_[i] != SOURCE_NONE) append_cell(texts_.text(value++), out);
  }
  out += line_end(format_);
}

}  // namespace vorahead_export
