/*
 * Scripted answers are taken in order from two queues, one for messages and one for choosers.
 * Every call is recorded before its queue is consulted, so a test sees each question even when its
 * script has run dry.
 */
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
  // The action runs after the question is recorded and before its answer is returned.
  if (step.before) step.before();
  return step.result;
}

void ScriptedInteraction::Choose(std::string chosen, std::vector<std::string> selections) {
  chooser_script_.push_back({std::move(chosen), std::move(selections)});
}

std::string ScriptedInteraction::ChooseFile(const FileChoice& choice) {
  choices_.push_back(choice);
  if (chooser_script_.empty()) return {};
  Choice step = std::move(chooser_script_.front());
  chooser_script_.pop_front();
  // One target serves every selection, so a hint left by one selection carries into the next; each
  // recorded preview is a copy.
  PreviewTarget target;
  for (const std::string& selection : step.selections) {
    ShowPreview(choice.preview, selection, target);
    previews_.push_back(target);
  }
  return step.chosen;
}

}  // namespace qs::platform
