#pragma once
// The port for tests: answers come from a script, each with an optional
// action run before it (a test changes the disk there), and every question
// asked is recorded. An unscripted question gets the safe answer.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user_interaction.h"

namespace qs::platform {

class ScriptedInteraction final : public UserInteraction {
 public:
  struct Asked {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
  };

  void Answer(MessageResult result, std::function<void()> before = {});

  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  void ProcessMessages() override { ++processed_; }
  void Beep() override { ++beeps_; }

  const std::vector<Asked>& asked() const { return asked_; }
  int processed() const { return processed_; }
  int beeps() const { return beeps_; }
  std::size_t unanswered() const { return script_.size(); }

 private:
  struct Step {
    MessageResult result;
    std::function<void()> before;
  };
  std::deque<Step> script_;
  std::vector<Asked> asked_;
  int processed_ = 0;
  int beeps_ = 0;
};

}  // namespace qs::platform
