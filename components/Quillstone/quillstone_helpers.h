#pragma once
// The small routines both jobs of TQuillstone share: export names, folder
// clearing and reading table names and where clauses out of statements.

#include <cstdint>
#include <string>
#include <vector>

namespace qs::quillstone {

// The low 25 bits of `value` as five base-32 digits, most significant first.
std::string EncodeBase32(std::uint32_t value);

// "Dat" + five base-32 digits, free in `folder` at the time of the call.
// Throws Error "建立临时文件失败" when every name is taken.
std::string MakeTempName(const std::string& folder);

// Deletes the plain files of `folder` (not hidden ones, not subfolders),
// then the folder if it is empty. Never reports anything.
void ClearFolder(const std::string& folder);

// 1-based position of `keyword` in `text`, ignoring letter case, or 0. A "^"
// already in the text ahead of the keyword is taken for it.
int FindKeyword(const std::string& keyword, const std::string& text);

// "Select * from " + table: the statement that backs a whole table up. The
// backup and the restore find the table again by the text after "from", so a
// name that would read as more than a name there ("a where 1 = 0" would save
// no rows, and the restore would then empty the table) is refused.
std::string SelectAllStatement(const std::string& table);

enum class SqlPart { kTableNames, kWhereClauses };
// For each statement with "from": its table name or its where clause
// ("Where ..." or empty).
std::vector<std::string> ParseSQLList(const std::vector<std::string>& statements, SqlPart selector);

}  // namespace qs::quillstone
