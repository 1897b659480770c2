#pragma once
// The port on a terminal: questions are asked on the terminal when there is
// one; `--yes` answers them in scripts; with neither the safe answer is taken
// and said, so a script never hangs on input that cannot come. A file is
// chosen by typing its path, and only at a terminal: `--yes` cannot pick one.

#include <cstdio>
#include <string>

#include "platform/user_interaction.h"

namespace qs::platform {

class TerminalInteraction final : public UserInteraction {
 public:
  // `input` is read for answers only when it is a terminal.
  TerminalInteraction(bool assume_yes, std::FILE* input = stdin, std::FILE* output = stderr);

  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  void Beep() override;
  std::string ChooseFile(const FileChoice& choice) override;
  // True when questions are put to a person at a terminal.
  bool CanAsk() const { return interactive_ && !assume_yes_; }

 private:
  MessageResult Ask(MessageButtons buttons);
  // One line of input without its end; false at the end of input.
  bool ReadLine(std::string& line);
  void PrintPreview(const FileChoice& choice, const std::string& path);

  bool assume_yes_;
  std::FILE* input_;
  std::FILE* output_;
  bool interactive_;
};

}  // namespace qs::platform
