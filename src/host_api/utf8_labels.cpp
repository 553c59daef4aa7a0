// Labels given as UTF-8 (zrz20t/worksheet.h): encoded into the worksheet's
// code page by the plain-text conversion's label encoder, the characters
// no page holds counted.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "include/zrz20t/worksheet.h"
#include "toolkit/tables/code_page.h"
#include "toolkit/writer/worksheet_writer.h"

namespace {

using zrz::plaintext::Charset;

bool charset_of(int32_t charset, Charset& out) {
  static constexpr Charset CHARSETS[] = {Charset::common, Charset::cp437, Charset::cp850,
                                         Charset::latin1};
  if (charset < ZRZ_CHARSET_COMMON || charset > ZRZ_CHARSET_LATIN1) return false;
  out = CHARSETS[charset];
  return true;
}

}  // namespace

extern "C" {

zrz_error zrz_label_from_utf8(const char* text, size_t length, int32_t charset, char* out,
                              size_t size, size_t* written, uint64_t* replaced) {
  if ((text == nullptr && length > 0) || (out == nullptr && size > 0)) {
    return ZRZ_ERROR_NULL_ARGUMENT;
  }
  Charset page{};
  if (!charset_of(charset, page)) return ZRZ_ERROR_BAD_OPTION;
  try {
    zrz::plaintext::LabelEncoder encoder(page);
    const std::string_view bytes = encoder.encode(std::string_view(text, length));
    if (size > 0) {
      const std::size_t k = std::min(bytes.size(), size - 1);
      std::memcpy(out, bytes.data(), k);
      out[k] = '\0';
    }
    if (written != nullptr) *written = bytes.size();
    if (replaced != nullptr) *replaced = encoder.stats().replaced;
    return ZRZ_OK;
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

zrz_error zrz_worksheet_write_utf8_label(zrz_worksheet* sheet, uint32_t row, uint16_t column,
                                         const char* text, int32_t align) {
  using namespace zrz::writer;
  if (sheet == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  if (text == nullptr) return keep_call_error(sheet, ZRZ_ERROR_NULL_ARGUMENT, row, column);
  if (sticky_error(sheet) != ZRZ_OK)
    return keep_call_error(sheet, sticky_error(sheet), row, column);
  static constexpr char PREFIXES[] = {'\'', '"', '^'};
  if (align < ZRZ_ALIGN_LEFT || align > ZRZ_ALIGN_CENTER) {
    return keep_call_error(sheet, ZRZ_ERROR_BAD_FORMAT, row, column);
  }
  Charset page{};
  charset_of(label_charset(sheet), page);
  try {
    // At most four bytes a character: no need to read past what a label
    // may hold.
    const std::size_t length = ::strnlen(text, 4 * (ZRZ_MAX_LABEL_LENGTH + 1));
    zrz::plaintext::LabelEncoder encoder(page);
    const std::string_view bytes = encoder.encode(std::string_view(text, length));
    const zrz_error e = write_label_text(sheet, row, column, bytes, PREFIXES[align]);
    if (e == ZRZ_OK) count_replaced(sheet, encoder.stats().replaced);
    return keep_call_error(sheet, e, row, column);
  } catch (const std::bad_alloc&) {
    return keep_call_error(sheet, ZRZ_ERROR_NO_MEMORY, row, column);
  }
}

}  // extern "C"
