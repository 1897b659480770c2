#include "platform/scripted_interaction.h"

namespace qs::platform {

void ScriptedInteraction::Answer(MessageResult result, std::function<void()> before) {
  script_.push_back({result, std::move(before)});
}

MessageResult ScriptedInteraction::ShowMessage(const std::string& text, const std::string& caption,
                                               MessageIcon icon, MessageButtons buttons) {
  asked_.push_back({text, caption, icon, buttons});
  // A notice with a single OK button asks nothing: it takes no scripted answer.
  if (buttons == MessageButtons::kOk) return MessageResult::kOk;
  if (script_.empty()) return SafeAnswer(buttons);
  Step step = std::move(script_.front());
  script_.pop_front();
  if (step.before) step.before();
  return step.result;
}

}  // namespace qs::platform
