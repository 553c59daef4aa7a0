// The status line on standard error: a progress bar with percent, bytes and
// rate while a conversion runs, and messages printed above it.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace xnv2wk1 {

// "512 B", "1.5 kB", "12.3 MB", "2.0 GB" (powers of 1000).
std::string format_bytes(uint64_t bytes);

// One status line of at most width columns: the label, then, when total is
// known, a bar and the percentage, then the bytes done and the rate.
std::string format_progress(std::string_view label, uint64_t done, uint64_t total, double seconds,
                            int width);

// Standard error, shared by everything that prints while a bar may be shown.
class StatusLine {
 public:
  // enabled: standard error is a terminal and the user did not ask for quiet.
  explicit StatusLine(bool enabled);
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  bool enabled() const { return enabled_; }
  // Replaces the bar (nothing when not enabled).
  void show(const std::string& text);
  // Removes the bar.
  void clear();
  // Prints a whole line to standard error, above the bar.
  void print(std::string_view line);
  // Width of the terminal in columns.
  int width() const;

 private:
  void erase_locked();
  std::mutex mutex_;
  bool enabled_;
  bool shown_ = false;
  std::string text_;
};

// A bar for one stream of work, redrawn at most ten times a second.
class ProgressBar {
 public:
  ProgressBar(StatusLine& line, std::string label);
  // done bytes of total (0: unknown); force draws even right after the last.
  void update(uint64_t done, uint64_t total, bool force = false);
  void finish() { line_.clear(); }

 private:
  using Clock = std::chrono::steady_clock;
  StatusLine& line_;
  std::string label_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_draw_{};
  bool drawn_ = false;
};

}  // namespace xnv2wk1
