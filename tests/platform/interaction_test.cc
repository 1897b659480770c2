/*
 * Checks both message ports. With no terminal, the terminal port answers by itself and writes each
 * box to its output. The scripted port plays queued answers and records every message asked.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/scripted_interaction.h"
#include "platform/terminal_interaction.h"

namespace qs::platform {
namespace {

// Without a terminal and without --yes the safe answer is taken and said.
TEST(TerminalInteraction, AnswersSafelyOrAgreeingWithoutATerminal) {
  // A temporary file is not a terminal, so the port cannot ask and must answer by itself.
  std::FILE* no_terminal = std::tmpfile();
  std::FILE* out = std::tmpfile();
  // The first argument chooses agreeing answers, as --yes does.
  TerminalInteraction cautious(false, no_terminal, out);
  TerminalInteraction agreeing(true, no_terminal, out);
  struct Case {
    MessageButtons buttons;
    MessageResult cautious, agreeing;
  } cases[] = {
      {MessageButtons::kOk, MessageResult::kOk, MessageResult::kOk},
      {MessageButtons::kOkCancel, MessageResult::kCancel, MessageResult::kOk},
      {MessageButtons::kYesNo, MessageResult::kNo, MessageResult::kYes},
      {MessageButtons::kRetryCancel, MessageResult::kCancel, MessageResult::kRetry},
  };
  // The cautious port takes Ok only when it is the sole button, else Cancel or No; the agreeing
  // one takes Ok, Yes or Retry.
  for (const auto& c : cases) {
    EXPECT_EQ(cautious.ShowMessage("Insert disk 2", "Disk", MessageIcon::kQuestion, c.buttons), c.cautious);
    EXPECT_EQ(agreeing.ShowMessage("Insert disk 2", "Disk", MessageIcon::kQuestion, c.buttons), c.agreeing);
  }
  std::rewind(out);
  char line[256];
  // Each box follows a blank line as "[icon] caption: text"; only the first of the eight boxes is
  // read back.
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);  // blank line before the box
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "[question] Disk: Insert disk 2\n");
  std::fclose(no_terminal);
  std::fclose(out);
}

TEST(ScriptedInteraction, RunsActionsAndRecordsQuestions) {
  ScriptedInteraction script;
  bool disk_changed = false;
  script.Answer(MessageResult::kOk, [&] { disk_changed = true; });
  EXPECT_EQ(script.ShowMessage("note", "c", MessageIcon::kInformation, MessageButtons::kOk), MessageResult::kOk);
  // A box with only Ok consumes no scripted answer, so the queued answer and its action wait for
  // the next question.
  EXPECT_FALSE(disk_changed) << "a notice takes no scripted answer";
  EXPECT_EQ(script.ShowMessage("disk?", "c", MessageIcon::kInformation, MessageButtons::kOkCancel),
            MessageResult::kOk);
  EXPECT_TRUE(disk_changed);
  // With the queue empty, the question gets No.
  EXPECT_EQ(script.ShowMessage("again?", "c", MessageIcon::kQuestion, MessageButtons::kYesNo), MessageResult::kNo);
  // All three boxes are recorded, the notice included.
  ASSERT_EQ(script.asked().size(), 3u);
  EXPECT_EQ(script.asked()[1].text, "disk?");
}

// Without a terminal no file can be chosen, --yes or not; the refusal is said.
TEST(TerminalInteraction, RefusesToChooseAFileWithoutATerminal) {
  std::FILE* no_terminal = std::tmpfile();
  std::FILE* out = std::tmpfile();
  TerminalInteraction agreeing(true, no_terminal, out);
  bool previewed = false;
  FileChoice choice{"Pick a package", "*.*", [&](PreviewTarget&, const std::string&) { previewed = true; }};
  // An empty name means nothing was chosen, and the preview callback never runs.
  EXPECT_EQ(agreeing.ChooseFile(choice), "");
  EXPECT_FALSE(previewed);
  std::rewind(out);
  std::string said(512, '\0');
  said.resize(std::fread(said.data(), 1, said.size(), out));
  EXPECT_NE(said.find("Pick a package"), std::string::npos);
  EXPECT_NE(said.find("No terminal to choose a file on"), std::string::npos);
  std::fclose(no_terminal);
  std::fclose(out);
}

}  // namespace
}  // namespace qs::platform
