/*
 * Writes every message to the output stream, then settles the answer. OK-only notices return at
 * once, assume_yes takes the agreeing answer, a terminal is asked for a single-letter reply, and
 * otherwise the safe answer is taken with a hint printed. Choosing a file reads a typed path and
 * prints the preview ShowPreview fills for it. Whether input is a terminal is decided once, at
 * construction.
 */
#include "platform/terminal_interaction.h"

#include <unistd.h>

#include <cctype>

namespace qs::platform {

namespace {

const char* IconLabel(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError: return "error";
    case MessageIcon::kWarning: return "warning";
    case MessageIcon::kQuestion: return "question";
    case MessageIcon::kInformation: return "information";
    case MessageIcon::kNone: return "message";
  }
  return "message";
}

// kOk gets no choices because ShowMessage returns before asking.
const char* ChoiceText(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk: return "";
    case MessageButtons::kOkCancel: return "[O]K / [C]ancel";
    case MessageButtons::kYesNo: return "[Y]es / [N]o";
    case MessageButtons::kRetryCancel: return "[R]etry / [C]ancel";
  }
  return "";
}

const char* ResultText(MessageResult result) {
  switch (result) {
    case MessageResult::kOk: return "OK";
    case MessageResult::kCancel: return "Cancel";
    case MessageResult::kYes: return "Yes";
    case MessageResult::kNo: return "No";
    case MessageResult::kRetry: return "Retry";
  }
  return "";
}

}  // namespace

TerminalInteraction::TerminalInteraction(bool assume_yes, std::FILE* input, std::FILE* output)
    : assume_yes_(assume_yes),
      input_(input),
      output_(output),
      interactive_(input != nullptr && ::isatty(::fileno(input)) != 0) {}

MessageResult TerminalInteraction::ShowMessage(const std::string& text, const std::string& caption,
                                               MessageIcon icon, MessageButtons buttons) {
  // Prints, for example, "[warning] Disk: Insert the next disk"; an empty caption drops the colon.
  std::fprintf(output_, "\n[%s] %s%s%s\n", IconLabel(icon), caption.c_str(),
               caption.empty() ? "" : ": ", text.c_str());
  if (buttons == MessageButtons::kOk) return MessageResult::kOk;
  MessageResult answer;
  if (assume_yes_) {
    answer = AgreeingAnswer(buttons);
  } else if (interactive_) {
    // Returns directly: a typed answer is not echoed again, while an assumed one is echoed below
    // so the output shows what was decided.
    return Ask(buttons);
  } else {
    answer = SafeAnswer(buttons);
    std::fprintf(output_, "No terminal to answer on; pass --yes to agree to such questions.\n");
  }
  std::fprintf(output_, "-> %s\n", ResultText(answer));
  return answer;
}

MessageResult TerminalInteraction::Ask(MessageButtons buttons) {
  for (;;) {
    std::fprintf(output_, "%s? ", ChoiceText(buttons));
    std::fflush(output_);
    int c = std::fgetc(input_);
    // The rest of the line is discarded, so only its first character counts: "yes" answers Yes.
    int rest = c;
    while (rest != '\n' && rest != EOF) rest = std::fgetc(input_);
    // End of input takes the safe answer instead of prompting forever.
    if (c == EOF) return SafeAnswer(buttons);
    // A letter that names no button of this set, or any other character, prompts again; "c"
    // cancels for OkCancel and RetryCancel.
    switch (std::tolower(c)) {
      case 'o':
        if (buttons == MessageButtons::kOkCancel) return MessageResult::kOk;
        break;
      case 'y':
        if (buttons == MessageButtons::kYesNo) return MessageResult::kYes;
        break;
      case 'n':
        if (buttons == MessageButtons::kYesNo) return MessageResult::kNo;
        break;
      case 'r':
        if (buttons == MessageButtons::kRetryCancel) return MessageResult::kRetry;
        break;
      case 'c':
        if (buttons != MessageButtons::kYesNo) return MessageResult::kCancel;
        break;
      default: break;
    }
  }
}

void TerminalInteraction::Beep() {
  std::fputc('\a', output_);
  std::fflush(output_);
}

std::string TerminalInteraction::ChooseFile(const FileChoice& choice) {
  std::fprintf(output_, "\n[choose] %s\n", choice.title.c_str());
  if (!interactive_) {
    std::fprintf(output_, "No terminal to choose a file on; give the file's path on the command line.\n");
    return {};
  }
  std::fprintf(output_, "Path (empty to cancel): ");
  std::fflush(output_);
  std::string path;
  // Only an input that ends with nothing typed returns false; an empty line returns an empty path,
  // which cancels.
  if (!ReadLine(path)) return {};
  PrintPreview(choice, path);
  return path;
}

bool TerminalInteraction::ReadLine(std::string& line) {
  line.clear();
  for (int c = std::fgetc(input_); c != '\n'; c = std::fgetc(input_)) {
    // A last line without a line end still counts when it has text.
    if (c == EOF) return !line.empty();
    line.push_back(static_cast<char>(c));
  }
  return true;
}

void TerminalInteraction::PrintPreview(const FileChoice& choice, const std::string& path) {
  PreviewTarget target;
  ShowPreview(choice.preview, path, target);
  // Nothing is printed when the handler filled neither hint nor lines.
  if (target.hint.empty() && target.lines.empty()) return;
  // A red pane is marked with " (!)" after the hint, its lines indented below.
  std::fprintf(output_, "%s%s\n", target.hint.c_str(),
               target.colour == PreviewColour::kRed ? " (!)" : "");
  for (const std::string& line : target.lines) std::fprintf(output_, "  %s\n", line.c_str());
}

}  // namespace qs::platform
