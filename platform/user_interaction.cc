#include "platform/user_interaction.h"

namespace qs::platform {

MessageResult SafeAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return MessageResult::kOk;
    case MessageButtons::kOkCancel: return MessageResult::kCancel;
    case MessageButtons::kYesNo: return MessageResult::kNo;
    case MessageButtons::kRetryCancel: return MessageResult::kCancel;
  }
  return MessageResult::kCancel;
}

MessageResult AgreeingAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return MessageResult::kOk;
    case MessageButtons::kOkCancel: return MessageResult::kOk;
    case MessageButtons::kYesNo: return MessageResult::kYes;
    case MessageButtons::kRetryCancel: return MessageResult::kRetry;
  }
  return MessageResult::kOk;
}

}  // namespace qs::platform
