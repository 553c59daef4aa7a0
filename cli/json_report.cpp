#include "json_report.h"

#include <cstdio>

namespace xnv2wk1 {
namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t utf8_length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(at);
  std::size_t n = b >= 0xF0 && b <= 0xF4   ? 4
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xC2 && b < 0xE0  ? 2
                                           : 0;
  if (n == 0 || at + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
  if (n == 3 && ((b == 0xE0 && byte(at + 1) < 0xA0) || (b == 0xED && byte(at + 1) >= 0xA0))) {
    return 0;
  }
  if (n == 4 && ((b == 0xF0 && byte(at + 1) < 0x90) || (b == 0xF4 && byte(at + 1) >= 0x90))) {
    return 0;
  }
  return n;
}

std::string escape(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04X", value);
  return text;
}

std::string string_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += ", ";
    out += json_string(items[k]);
  }
  return out + "]";
}

}  // namespace

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += escape(c);
    } else if (c >= 0x80) {
      const std::size_t n = utf8_length(text, at);
      if (n == 0) {
        // A byte that is no UTF-8 as a lone low surrogate, U+DC80 to
        // U+DCFF, which no character of a UTF-8 name can be: Python's
        // json and os.fsencode() give the byte back (surrogateescape).
        out += escape(0xDC00 + c);
        ++at;
        continue;
      }
      out.append(text, at, n);
      at += n;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++at;
  }
  return out + "\"";
}

std::string json_report_line(const std::string& input, const Outcome& outcome, double seconds) {
  std::vector<std::string> warnings;
  std::string error;
  for (const std::string& line : outcome.lines) {
    if (outcome.written) {
      warnings.push_back(line);
    } else {
      error += (error.empty() ? "" : "\n") + line;
    }
  }
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", seconds);
  std::string line =
      "{\"input\": " + json_string(input) + ", \"outputs\": " + string_list(outcome.outputs) +
      ", \"status\": " + std::to_string(outcome.status) +
      ", \"cells\": " + (outcome.cells ? std::to_string(*outcome.cells) : std::string("null")) +
      ", \"warnings\": " + string_list(warnings) +
      ", \"error\": " + (outcome.written ? std::string("null") : json_string(error)) +
      ", \"seconds\": " + time + "}\n";
  return line;
}

}  // namespace xnv2wk1
