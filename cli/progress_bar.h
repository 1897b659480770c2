#pragma once
// A one-line progress bar on standard error, drawn only on a terminal.

#include <string>

namespace qs::cli {

class ProgressBar {
 public:
  explicit ProgressBar(bool quiet);
  ~ProgressBar();
  void Update(int percent, const std::string& label);
  // Ends the bar's line so later output starts clean.
  void Finish();

 private:
  bool enabled_;
  bool drawn_ = false;
  int last_percent_ = -1;
  std::string last_label_;
};

}  // namespace qs::cli
