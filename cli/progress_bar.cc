/*
 * Draws a one-line bar on standard error, only when quiet is off and standard error is a terminal.
 * Update redraws the line in place behind a carriage return and skips calls that repeat the last
 * percent and label. Finish ends the line, and the destructor calls it, so a drawn bar is always
 * followed by a newline.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qs::cli {

namespace {
constexpr int kWidth = 30;
constexpr std::size_t kLabelWidth = 40;
}  // namespace

ProgressBar::ProgressBar(bool quiet) : enabled_(!quiet && ::isatty(STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(int percent, const std::string& label) {
  if (!enabled_) return;
  percent = std::clamp(percent, 0, 100);
  if (percent == last_percent_ && label == last_label_) return;
  last_percent_ = percent;
  last_label_ = label;
  // For example, 50 percent fills 15 of the 30 cells.
  int filled = percent * kWidth / 100;
  // A long label keeps its last 37 characters behind "..."; a 50-character label shows characters
  // 13 to 49, 40 wide in all.
  std::string shown = label.size() > kLabelWidth ? "..." + label.substr(label.size() - kLabelWidth + 3) : label;
  std::fprintf(stderr, "\r[%s%s] %3d%% %-40s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), percent, shown.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
  // Cleared so that the next Update after Finish draws again, even at the same percent.
  last_percent_ = -1;
}

}  // namespace qs::cli
