#pragma once
// The user-interaction port: everything the core asks of a user or of the
// window system goes through it, so the core runs the same under the desktop
// app, on a terminal, in a script and in tests.

#include <functional>
#include <string>

#include "platform/string_list.h"

namespace qs::platform {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kRetryCancel };
enum class MessageResult { kOk, kCancel, kYes, kNo, kRetry };

// What a file chooser's preview shows for the selected file: a hint strip
// above a read-only text pane, the pane's text in one colour.
enum class PreviewColour { kBlack, kRed };
struct PreviewTarget {
  std::string hint;
  StringList lines;
  PreviewColour colour = PreviewColour::kBlack;
};
// Fills the target for one file; called with the full path of an existing
// regular file only.
using PreviewHandler = std::function<void(PreviewTarget& target, const std::string& file_name)>;

struct FileChoice {
  std::string title;
  // "label|pattern;pattern", several entries joined by "|"; "*.*" matches
  // every file, names without a dot included.
  std::string filter;
  PreviewHandler preview;
};

// One selection change of a chooser: the pane is emptied, then the handler
// fills it when `path` is an existing regular file; the hint keeps its last
// text otherwise. An exception of the handler is swallowed: a preview that
// fails half way shows what it had filled in, and choosing goes on.
void ShowPreview(const PreviewHandler& handler, const std::string& path, PreviewTarget& target);

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // A modal message box; returns the button chosen.
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon, MessageButtons buttons) = 0;
  // Lets the window system handle pending input while a job runs.
  virtual void ProcessMessages() {}
  virtual void Beep() {}
  // An open-file dialog with a preview; returns the chosen path, which need
  // not exist, or empty text when the user cancelled or cannot be asked.
  virtual std::string ChooseFile(const FileChoice& choice) = 0;
};

// The answer that loses nothing when nobody can be asked: Cancel or No.
MessageResult SafeAnswer(MessageButtons buttons);
// The answer of a user who agrees to everything: OK or Yes (or Retry).
MessageResult AgreeingAnswer(MessageButtons buttons);

}  // namespace qs::platform
