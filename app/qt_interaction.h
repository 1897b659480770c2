#pragma once
// The user-interaction port of the desktop app: modal message boxes over the
// active window, the event loop for pending input, the bell, and the open
// dialog with a preview.

#include "platform/user_interaction.h"

namespace qs::app {

class QtInteraction final : public platform::UserInteraction {
 public:
  platform::MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                      platform::MessageIcon icon, platform::MessageButtons buttons) override;
  void ProcessMessages() override;
  void Beep() override;
  std::string ChooseFile(const platform::FileChoice& choice) override;
};

}  // namespace qs::app
