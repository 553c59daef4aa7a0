#include "toolkit/reader/record_kinds.h"

#include <cstdio>

namespace zrz::reader {

FileKind kind_of_version(uint16_t version) {
  switch (version) {
    case VERSION_WKS:
      return {true, "WKS (Lotus 1-2-3 release 1A)"};
    case VERSION_WRK:
      return {true, "WRK (Symphony 1.0)"};
    case VERSION_WK1:
      return {true, "WK1 (Lotus 1-2-3 release 2)"};
    case 0x1000:
    case 0x1001:
      return {true, "WK3 (Lotus 1-2-3 release 3)"};
    case 0x1002:
      return {true, "WK4 (Lotus 1-2-3 release 4 or 5)"};
    case 0x1003:
    case 0x1004:
    case 0x1005:
      return {true, ".123 (Lotus 1-2-3 97 or later)"};
    default:
      break;
  }
  char text[96];
  if (version >= 0x1000 && version < 0x1100) {
    std::snprintf(text, sizeof text, "a later Lotus 1-2-3 generation (BOF version 0x%04X)",
                  version);
  } else {
    std::snprintf(text, sizeof text, "a worksheet of unknown BOF version 0x%04X", version);
  }
  return {false, text};
}

const char* record_name(uint16_t type) {
  switch (type) {
    case 0x00:
      return "BOF";
    case 0x01:
      return "EOF";
    case 0x02:
      return "CALCMODE";
    case 0x03:
      return "CALCORDER";
    case 0x04:
      return "SPLIT";
    case 0x05:
      return "SYNC";
    case 0x06:
      return "RANGE";
    case 0x07:
      return "WINDOW1";
    case 0x08:
      return "COLW1";
    case 0x09:
      return "WINTWO";
    case 0x0A:
      return "COLW2";
    case 0x0B:
      return "NAME";
    case 0x0C:
      return "BLANK";
    case 0x0D:
      return "INTEGER";
    case 0x0E:
      return "NUMBER";
    case 0x0F:
      return "LABEL";
    case 0x10:
      return "FORMULA";
    case 0x18:
      return "TABLE";
    case 0x19:
      return "ORANGE";
    case 0x1A:
      return "PRANGE";
    case 0x1B:
      return "SRANGE";
    case 0x1C:
      return "FRANGE";
    case 0x1D:
      return "KRANGE1";
    case 0x20:
      return "HRANGE";
    case 0x23:
      return "KRANGE2";
    case 0x24:
      return "PROTEC";
    case 0x25:
      return "FOOTER";
    case 0x26:
      return "HEADER";
    case 0x27:
      return "SETUP";
    case 0x28:
      return "MARGINS";
    case 0x29:
      return "LABELFMT";
    case 0x2A:
      return "TITLES";
    case 0x2D:
      return "GRAPH";
    case 0x2E:
      return "NGRAPH";
    case 0x2F:
      return "CALCCOUNT";
    case 0x30:
      return "UNFORMATTED";
    case 0x31:
      return "CURSORW12";
    case 0x32:
      return "WINDOW";
    case 0x33:
      return "STRING";
    case 0x37:
      return "PASSWORD";
    case 0x38:
      return "LOCKED";
    case 0x3C:
      return "QUERY";
    case 0x3D:
      return "QUERYNAME";
    case 0x3E:
      return "PRINT";
    case 0x3F:
      return "PRINTNAME";
    case 0x40:
      return "GRAPH2";
    case 0x41:
      return "GRAPHNAME";
    case 0x42:
      return "ZOOM";
    case 0x43:
      return "SYMSPLIT";
    case 0x44:
      return "NSROWS";
    case 0x45:
      return "NSCOLS";
    case 0x46:
      return "RULER";
    case 0x47:
      return "NNAME";
    case 0x48:
      return "ACOMM";
    case 0x49:
      return "AMACRO";
    case 0x4A:
      return "PARSE";
    default:
      return nullptr;
  }
}

std::size_t minimum_body(uint16_t type) {
  switch (type) {
    case BOF:
      return 2;
    case RANGE:
      return 8;
    case COLW1:
      return 3;
    case NAME:
      return 24;
    case BLANK:
      return 5;
    case INTEGER:
      return 7;
    case NUMBER:
      return 13;
    case LABEL:
    case STRING:
      return 5;
    case FORMULA:
      return 15;
    case MARGINS:
      return 10;
    default:
      return 0;
  }
}

}  // namespace zrz::reader
