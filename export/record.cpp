#include "export/record.h"

#include "export/text.h"

namespace vorahead_export {

namespace {

const char* source_name(int mark) {
  return mark == SOURCE_KEY_DIRECTIVE ? "key-directive" : "label-line";
}

// Line ends: CSV rows end in CR LF (RFC 4180), JSON Lines and TSV in LF.
const char* line_end(Format format) { return format == Format::CSV ? "\r\n" : "\n"; }

}  // namespace

RecordWriter::RecordWriter(Format format, bool entries) : format_(format), entries_(entries) {
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char key[LABEL_TEXT_MAX + 1];
    header_get_key(i, LABEL_TEXT_MAX, key);
    keys_[i] = key;
  }
}

void RecordWriter::append_cell(const std::string& utf8, std::string& out) const {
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
  out += "{\"path\": ";
  append_json_string(text_, out);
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
  out += ", \"error\": ";
  if (record.error != nullptr) {
    text_.clear();
    utf8_repaired(*record.error, text_);
    append_json_string(text_, out);
    out += ", \"fields\": {}}\n";
    return;
  }
  out += "null, \"fields\": {";
  bool first = true;
  for (int i = 0; i < FIELD_COUNT; ++i) {
    char bytes[VALUE_TEXT_MAX + 1];
    const int mark = header_store_get_value(record.fields, i, VALUE_TEXT_MAX, bytes);
    if (mark == SOURCE_NONE) continue;
    if (!first) out += ", ";
    first = false;
    value_.assign(bytes);
    text_.clear();
    const bool exact = cp932_to_utf8(decoder, value_.data(), value_.size(), text_);
    out += '"';
    out += keys_[i];
    out += "\": {\"value\": ";
    append_json_string(text_, out);
    if (!exact) {
      out += ", \"value_bytes\": \"";
      append_hex(value_, out);
      out += '"';
    }
    out += ", \"source\": \"";
    out += source_name(mark);
    out += "\"}";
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
  }
  for (int i = 0; i < FIELD_COUNT; ++i) {
    out += separator;
    if (record.error != nullptr) continue;
    char bytes[VALUE_TEXT_MAX + 1];
    if (header_store_get_value(record.fields, i, VALUE_TEXT_MAX, bytes) == SOURCE_NONE) continue;
    value_.assign(bytes);
    text_.clear();
    cp932_to_utf8(decoder, value_.data(), value_.size(), text_);
    append_cell(text_, out);
  }
  out += line_end(format_);
}

}  // namespace vorahead_export
