#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace xnv2wk1 {
namespace {

// Columns a UTF-8 text takes (one per character).
std::size_t columns_of(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The end of text that fits into width columns, marked with "..." when cut.
std::string fit_left(std::string_view text, std::size_t width) {
  if (columns_of(text) <= width) return std::string(text);
  if (width <= 3) return std::string(width, '.');
  std::size_t keep = width - 3;
  std::size_t at = text.size();
  while (at > 0 && keep > 0) {
    --at;
    if ((text[at] & 0xC0) != 0x80) --keep;
  }
  return "..." + std::string(text.substr(at));
}

}  // namespace

std::string format_bytes(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* UNITS[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  while (value >= 999.95 && unit + 1 < std::size(UNITS)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
  return text;
}

std::string format_progress(std::string_view label, uint64_t done, uint64_t total, double seconds,
                            int width) {
  std::string amounts = format_bytes(done);
  if (total > 0) amounts += " of " + format_bytes(total);
  if (seconds >= 0.2) {
    amounts +=
        "  " + format_bytes(static_cast<uint64_t>(static_cast<double>(done) / seconds)) + "/s";
  }
  const std::size_t columns = static_cast<std::size_t>(std::max(width, 20)) - 1;
  std::string percent;
  if (total > 0) {
    const uint64_t p = std::min<uint64_t>(100, done >= total ? 100 : done * 100 / total);
    char text[8];
    std::snprintf(text, sizeof text, "%3u%%", static_cast<unsigned>(p));
    percent = text;
  }
  // label + "  " [+ "[bar] " + percent + "  "] + amounts; the bar takes
  // what the label leaves, from 10 to 40 columns. The room kept for the
  // amounts is their widest, so that the bar keeps its length while the
  // numbers and the rate come and grow.
  std::size_t widest = std::string_view("999.9 MB  999.9 MB/s").size();
  if (total > 0) widest += 4 + format_bytes(total).size();
  const std::size_t fixed =
      2 + std::max(amounts.size(), widest) + (total > 0 ? percent.size() + 2 : 0);
  std::size_t label_room = columns > fixed ? columns - fixed : 0;
  std::size_t bar = 0;
  if (total > 0 && label_room >= 24) {
    const std::size_t label_columns = columns_of(label);
    const std::size_t spare = label_room - 3 > label_columns ? label_room - 3 - label_columns : 0;
    bar = std::clamp<std::size_t>(spare, 10, 40);
    label_room -= bar + 3;
  }
  std::string line = fit_left(label, std::max<std::size_t>(label_room, 1));
  line += "  ";
  if (bar > 0) {
    const std::size_t filled = done >= total ? bar : static_cast<std::size_t>(done * bar / total);
    line += '[';
    line.append(filled, '#');
    line.append(bar - filled, '.');
    line += "] ";
  }
  if (total > 0) line += percent + "  ";
  line += amounts;
  return line;
}

StatusLine::StatusLine(bool enabled) : enabled_(enabled) {}

int StatusLine::width() const {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void StatusLine::erase_locked() {
  if (shown_) {
    std::fputs("\r\033[K", stderr);
    shown_ = false;
  }
}

void StatusLine::show(const std::string& text) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  text_ = text;
  std::fputs("\r", stderr);
  std::fputs(text.c_str(), stderr);
  std::fputs("\033[K", stderr);
  std::fflush(stderr);
  shown_ = true;
}

void StatusLine::clear() {
  std::lock_guard lock(mutex_);
  erase_locked();
  text_.clear();
  std::fflush(stderr);
}

void StatusLine::print(std::string_view line) {
  std::lock_guard lock(mutex_);
  const bool had_bar = shown_;
  erase_locked();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  if (had_bar && enabled_) {
    std::fputs(text_.c_str(), stderr);
    shown_ = true;
  }
  std::fflush(stderr);
}

ProgressBar::ProgressBar(StatusLine& line, std::string label)
    : line_(line), label_(std::move(label)) {}

void ProgressBar::update(uint64_t done, uint64_t total, bool force) {
  if (!line_.enabled()) return;
  const auto now = Clock::now();
  if (drawn_ && !force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  drawn_ = true;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  line_.show(format_progress(label_, done, total, seconds, line_.width()));
}

}  // namespace xnv2wk1
