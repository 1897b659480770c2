/*
 * Gives each test its own folder under the system temp path, together with helpers that write and
 * read whole files in binary.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qs::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qs-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place and creates the folder with owner-only access.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are given back to the folder first, in case a test took them away, and
  // errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content) {
  // Missing parent folders are created, so a test can write straight to a path such as
  // spool/Save.dat.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The stream is checked after writing, so a failed open or a failed write throws.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace qs::testing
