#pragma once
// A query with named parameters (":name" in the SQL text) and a command that
// runs a statement. Parameter values are always bound, never spliced into the
// SQL text.

#include <string>
#include <vector>

#include "dataaccess/dataset.h"
#include "dataaccess/variant.h"

namespace qs::data {

struct Parameter {
  std::string name;
  Variant value;
};

class ParameterList {
 public:
  std::size_t Count() const { return items_.size(); }
  Parameter& operator[](std::size_t index);
  // Compared without regard to case; Error when the SQL has no such name.
  Parameter& ParamByName(const std::string& name);

 private:
  friend class Query;
  Parameter* Find(const std::string& name);
  std::vector<Parameter> items_;
};

class Query : public DataSet {
 public:
  explicit Query(Connection& connection);

  const std::string& SQL() const { return sql_; }
  // Finds the parameter names in `sql`; values of names that stay are kept.
  void SetSQL(std::string sql);
  ParameterList& Parameters() { return parameters_; }
  // Runs the statement with its parameter values; any rows are dropped.
  void ExecSQL();

 protected:
  Statement BuildStatement(Backend& backend) override;

 private:
  std::string sql_;
  ParameterList parameters_;
};

class Command {
 public:
  // The connection is referenced, not owned; it must outlive the command.
  explicit Command(Connection& connection) : connection_(connection) {}

  const std::string& CommandText() const { return command_text_; }
  void SetCommandText(std::string sql) { command_text_ = std::move(sql); }
  // Runs the statement; any rows it returns are dropped.
  void Execute();

 private:
  Connection& connection_;
  std::string command_text_;
};

}  // namespace qs::data
