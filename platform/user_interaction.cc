/*
 * Holds the fixed answers used when no person answers, and the preview step shared by every
 * chooser.
 */
#include "platform/user_interaction.h"

#include "platform/file_system.h"

namespace qs::platform {

MessageResult SafeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return MessageResult::kOk;
    case MessageButtons::kOkCancel: return MessageResult::kCancel;
    case MessageButtons::kYesNo: return MessageResult::kNo;
    case MessageButtons::kRetryCancel: return MessageResult::kCancel;
  }
  // Reached only for a value outside the enumeration.
  return MessageResult::kCancel;
}

MessageResult AgreeingAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return MessageResult::kOk;
    case MessageButtons::kOkCancel: return MessageResult::kOk;
    case MessageButtons::kYesNo: return MessageResult::kYes;
    case MessageButtons::kRetryCancel: return MessageResult::kRetry;
  }
  // Reached only for a value outside the enumeration.
  return MessageResult::kOk;
}

void ShowPreview(const PreviewHandler& handler, const std::string& path, PreviewTarget& target) {
  // Only the lines are cleared; colour, like the hint, keeps the value of the previous selection
  // until the handler sets it.
  target.lines.clear();
  if (!handler || !FileExists(path)) return;
  try {
    // The handler writes straight into the target, which is why a partial fill stays visible after
    // it throws.
    handler(target, path);
  } catch (...) {
    // A preview is a courtesy: its failure must not end the choice.
  }
}

}  // namespace qs::platform
