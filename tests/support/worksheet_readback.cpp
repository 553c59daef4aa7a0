#include "tests/support/worksheet_readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace zrz::testing {
namespace {

struct Bytes {
  const std::string* data;
  std::size_t at = 0;
  std::size_t chunk;
};

int64_t read_bytes(void* user, void* buffer, std::size_t size) {
  auto* b = static_cast<Bytes*>(user);
  const std::size_t n = std::min({size, b->chunk, b->data->size() - b->at});
  std::memcpy(buffer, b->data->data() + b->at, n);
  b->at += n;
  return static_cast<int64_t>(n);
}

ReadBack collect(zrz_reader* reader, zrz_error opened) {
  ReadBack back;
  back.opened = opened;
  if (reader == nullptr) return back;
  back.format_name = zrz_reader_format_name(reader);
  if (opened != ZRZ_OK) {
    back.message = zrz_reader_message(reader);
    zrz_reader_close(reader);
    return back;
  }
  const zrz_cell* c = nullptr;
  while ((back.error = zrz_reader_next(reader, &c)) == ZRZ_OK && c != nullptr) {
    ReadCell r;
    r.row = c->row;
    r.column = c->column;
    r.name = c->name;
    r.type = c->type;
    r.value_type = c->value_type;
    r.number = c->number;
    r.number_text = c->number_text;
    r.text.assign(c->text, c->text_length);
    r.alignment = c->alignment;
    r.format = c->format;
    r.display = c->display;
    r.fitted = c->display_fitted;
    r.date = c->date;
    r.formula = c->formula;
    r.formula_size = c->formula_size;
    r.formula_complete = c->formula_complete != 0;
    r.sheet = c->sheet;
    r.sheet_name = c->sheet_name;
    back.cells.push_back(std::move(r));
  }
  back.message = zrz_reader_message(reader);
  const zrz_sheet_facts* f = zrz_reader_facts(reader);
  back.facts = *f;
  back.header = f->header;
  back.footer = f->footer;
  for (uint32_t i = 0; i < f->names; ++i) {
    const char* name = nullptr;
    zrz_range range{};
    if (zrz_reader_name(reader, i, &name, &range) == ZRZ_OK) back.names.emplace_back(name, range);
  }
  for (unsigned column = 0; column < 256; ++column) {
    back.widths.push_back(zrz_reader_column_width(reader, static_cast<uint16_t>(column)));
  }
  for (uint32_t sheet = 0; sheet < f->sheets; ++sheet) {
    back.sheet_names.emplace_back(zrz_reader_sheet_name(reader, sheet));
  }
  EXPECT_EQ(zrz_reader_close(reader), back.error);
  return back;
}

zrz_reader_options options_for(int32_t charset) {
  zrz_reader_options o;
  zrz_reader_options_init(&o);
  o.charset = charset;
  return o;
}

std::string exact(double value) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string csv_field(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace

ReadBack read_back(const std::string& path, int32_t charset) {
  const zrz_reader_options o = options_for(charset);
  zrz_reader* reader = nullptr;
  const zrz_error e = zrz_reader_open(path.c_str(), &o, &reader);
  return collect(reader, e);
}

ReadBack read_back_bytes(const std::string& bytes, int32_t charset, std::size_t chunk) {
  const zrz_reader_options o = options_for(charset);
  Bytes source{&bytes, 0, chunk};
  zrz_reader* reader = nullptr;
  const zrz_error e = zrz_reader_open_function(read_bytes, &source, &o, &reader);
  return collect(reader, e);
}

std::string reader_csv(const std::string& path) {
  const ReadBack back = read_back(path);
  std::map<std::pair<uint32_t, uint16_t>, std::string> fields;
  uint32_t rows = 0;
  uint16_t columns = 0;
  for (const ReadCell& c : back.cells) {
    if (c.type == ZRZ_CELL_BLANK) continue;
    std::string field;
    switch (c.value_type) {
      case ZRZ_VALUE_TEXT:
        field = c.text;
        break;
      case ZRZ_VALUE_NUMBER:
        field = c.date.empty() ? exact(c.number) : c.date;
        break;
      case ZRZ_VALUE_ERR:
        field = "ERR";
        break;
      default:
        field = "NA";
        break;
    }
    fields[{c.row, c.column}] = field;
    rows = std::max(rows, c.row + 1);
    columns = std::max<uint16_t>(columns, static_cast<uint16_t>(c.column + 1));
  }
  std::string out;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint16_t c = 0; c < columns; ++c) {
      if (c > 0) out += ',';
      const auto it = fields.find({r, c});
      if (it != fields.end()) out += csv_field(it->second);
    }
    out += '\n';
  }
  return out;
}

}  // namespace zrz::testing
