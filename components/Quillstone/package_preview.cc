// The restore-file chooser: which files are packages, and what the chooser's
// preview shows of them.

#include "components/Quillstone/quillstone.h"

#include <cstring>

#include "components/Quillstone/package_format.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/stream.h"

namespace qs::quillstone {

namespace {

// A description is a few lines typed by a user. A longer declared length
// comes from a damaged or hostile file and is not read into memory.
constexpr std::int32_t kMaxInfoLength = 1 << 20;

// The description as shown: up to its first zero byte, from the application
// code page; a text that does not decode shows nothing rather than garbage.
StringList DescriptionLines(const std::string& ansi) {
  try {
    return platform::SplitLines(platform::FromAnsi(ansi.substr(0, ansi.find('\0'))));
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

bool TQuillstone::ReadPackageInfo(const std::string& file_name) {
  std::string text;
  bool result = false;
  try {
    platform::FileStream file(file_name, platform::FileStream::Mode::kRead);
    if (file.Size() > 0) {
      VolumeHeaderBytes header{};
      platform::ReadExact(file, header.data(), header.size());
      first_header_ = Unpack(header);
    }
    // A first volume's package starts behind its header; a plain one at 0.
    if (!first_header_.IsVolume()) file.Seek(0);
    std::string signature(sizeof kPackageSignature, '\0');
    platform::ReadExact(file, signature.data(), signature.size());
    text = signature;
    if (std::memcmp(signature.data(), kPackageSignature, sizeof kPackageSignature) == 0) {
      result = true;
      text.clear();
      std::int32_t length = platform::ReadInt32(file);
      if (length >= 0 && length <= kMaxInfoLength && length <= file.Size() - file.Position()) {
        std::string info(static_cast<std::size_t>(length), '\0');
        platform::ReadExact(file, info.data(), info.size());
        text = std::move(info);
      }
    }
  } catch (const Error&) {
    // Unreadable, too short or cut inside the header: not a package.
  }
  info_ = DescriptionLines(text);
  return result;
}

void TQuillstone::PreviewPackage(platform::PreviewTarget& sender, const std::string& file_name) {
  if (ReadPackageInfo(file_name)) {
    sender.lines = info_;
    sender.colour = platform::PreviewColour::kBlack;
    sender.hint = "备份数据内容：";
  } else {
    sender.hint = "文件格式错误";
    sender.lines = {"无法识别的文件格式：", "  此文件不是备份文件"};
    sender.colour = platform::PreviewColour::kRed;
  }
}

std::string TQuillstone::ChooseRestoreFile() {
  platform::FileChoice choice;
  choice.title = "指定需恢复的备份文件";
  choice.filter = "数据备份文件(*.*)|*.*";
  choice.preview = [this](platform::PreviewTarget& sender, const std::string& file_name) {
    PreviewPackage(sender, file_name);
  };
  return ui_.ChooseFile(choice);
}

}  // namespace qs::quillstone
