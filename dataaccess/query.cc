#include "dataaccess/query.h"



#include "dataaccess/backend.h"
#include "dataaccess/connection.h"
#include "dataaccess/named_parameters.h"
#include "platform/error.h"

namespace qs::data {

Parameter& ParameterList::operator[](std::size_t index) {
  if (index >= items_.size()) throw Error("Parameter index " + std::to_string(index) + " is out of range");
  return items_[index];
}

Parameter* ParameterList::Find(const std::string& name) {
  for (Parameter& item : items_) {
    if (SameSqlName(item.name, name)) return &item;
  }
  return nullptr;
}

Parameter& ParameterList::ParamByName(const std::string& name) {
  Parameter* found = Find(name);
  if (found == nullptr) throw Error("Parameter \"" + name + "\" not found in the SQL text");
  return *found;
}

Query::Query(Connection& connection) : DataSet(connection) {}

void Query::SetSQL(std::string sql) {
  Close();
  sql_ = std::move(sql);
  ParameterList fresh;
  for (const std::string& name : SplitNamedParameters(sql_).names) {
    if (fresh.Find(name) != nullptr) continue;
    Parameter* old = parameters_.Find(name);
    fresh.items_.push_back(old != nullptr ? *old : Parameter{name, Variant()});
  }
  parameters_ = std::move(fresh);
  SetCommandText(sql_);
}

DataSet::Statement Query::BuildStatement(Backend& backend) {
  NamedParameterSql split = SplitNamedParameters(sql_);
  Statement statement;
  statement.sql = split.pieces[0];
  for (std::size_t i = 0; i < split.names.size(); ++i) {
    statement.sql += backend.Placeholder(i) + split.pieces[i + 1];
    statement.params.push_back(parameters_.ParamByName(split.names[i]).value);
  }
  return statement;
}

void Query::ExecSQL() {
  Backend& backend = connection().backend();
  Statement statement = BuildStatement(backend);
  backend.Execute(statement.sql, statement.params);
}

void Command::Execute() { connection_.backend().Execute(command_text_, {}); }

}  // namespace qs::data
