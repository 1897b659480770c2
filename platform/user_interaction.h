#pragma once
// The user-interaction port: everything the core asks of a user or of the
// window system goes through it, so the core runs the same under the desktop
// app, on a terminal, in a script and in tests.

#include <string>

namespace qs::platform {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kRetryCancel };
enum class MessageResult { kOk, kCancel, kYes, kNo, kRetry };

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // A modal message box; returns the button chosen.
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) = 0;
  // Lets the window system handle pending input while a job runs.
  virtual void ProcessMessages() {}
  virtual void Beep() {}
};

// The answer that loses nothing when nobody can be asked: Cancel or No.
MessageResult SafeAnswer(MessageButtons buttons);
// The answer of a user who agrees to everything: OK or Yes (or Retry).
MessageResult AgreeingAnswer(MessageButtons buttons);

}  // namespace qs::platform
