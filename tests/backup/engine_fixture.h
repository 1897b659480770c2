#pragma once
// An engine on the real file system with a scripted user, and the errors it
// reported.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/backup/backup_file.h"
#include "platform/scripted_interaction.h"
#include "tests/support/temp_dir.h"

namespace qs::backup {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    engine.OnError = [this](TBackupFile&, std::int32_t code, const std::string& message) {
      errors.push_back(code);
      messages.push_back(message);
    };
  }

  std::string Pack(const std::vector<std::string>& list, const std::string& name = "out.qsa") {
    EXPECT_TRUE(engine.BackupFiles(list, dir / name));
    return testing::ReadFile(dir / name);
  }

  testing::TempDir dir;
  platform::ScriptedInteraction ui;
  TBackupFile engine{ui};
  std::vector<std::int32_t> errors;
  std::vector<std::string> messages;
};

}  // namespace qs::backup
