#pragma once
// The port for tests: answers come from a script, each with an optional
// action run before it (a test changes the disk there), and every question
// asked is recorded. An unscripted question gets the safe answer. The file
// chooser returns scripted paths, previewing the scripted selections first
// and recording what its strip and pane show; unscripted, it is cancelled.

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
  // The next chooser selects each of `selections` in turn, then returns
  // `chosen` (empty: cancelled).
  void Choose(std::string chosen, std::vector<std::string> selections = {});

  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;
  void ProcessMessages() override { ++processed_; }
  void Beep() override { ++beeps_; }
  std::string ChooseFile(const FileChoice& choice) override;

  const std::vector<Asked>& asked() const { return asked_; }
  int processed() const { return processed_; }
  int beeps() const { return beeps_; }
  std::size_t unanswered() const { return script_.size(); }
  const std::vector<FileChoice>& choices() const { return choices_; }
  // What the preview showed after each scripted selection, in order.
  const std::vector<PreviewTarget>& previews() const { return previews_; }

 private:
  struct Step {
    MessageResult result;
    std::function<void()> before;
  };
  struct Choice {
    std::string chosen;
    std::vector<std::string> selections;
  };
  std::deque<Step> script_;
  std::deque<Choice> chooser_script_;
  std::vector<FileChoice> choices_;
  std::vector<PreviewTarget> previews_;
  std::vector<Asked> asked_;
  int processed_ = 0;
  int beeps_ = 0;
};

}  // namespace qs::platform
