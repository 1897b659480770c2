/*
 * Turns an ADO-style connection string into a ConnectionTarget. A libpq URI is passed whole as the
 * dbname keyword. Any other string is split into key/value pairs with lowercased keys, and its
 * Provider key chooses the backend: SQLite needs a Data Source, and PostgreSQL has its keys mapped
 * to libpq keywords. Every other provider, Jet and ACE included, is refused with an Error.
 */
#include "dataaccess/connection_string.h"

#include <algorithm>
#include <map>

#include "platform/error.h"

namespace qs::data {
namespace {

// Only spaces and tabs are trimmed, and text made of nothing but those gives empty text.
std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Splits at ";" outside quotes; keys lowercased.
std::map<std::string, std::string> SplitPairs(const std::string& text) {
  std::map<std::string, std::string> pairs;
  std::size_t pos = 0;
  // Each round reads one item starting at pos. A ";" before any "=" ends an empty item, which is
  // skipped, as in "a=1;;b=2". Anything other than blanks there has no "=" and is refused.
  while (pos < text.size()) {
    std::size_t equals = text.find('=', pos);
    std::size_t semicolon = text.find(';', pos);
    if (semicolon != std::string::npos && (equals == std::string::npos || semicolon < equals)) {
      if (!Trim(text.substr(pos, semicolon - pos)).empty()) {
        throw Error("The connection string has an item without \"=\": write key=value pairs separated by \";\"");
      }
      pos = semicolon + 1;
      continue;
    }
    // No "=" remains: trailing blanks end the loop, and any other text is an item without a value.
    if (equals == std::string::npos) {
      if (Trim(text.substr(pos)).empty()) break;
      throw Error("The connection string has an item without \"=\": write key=value pairs separated by \";\"");
    }
    std::string key = Lower(Trim(text.substr(pos, equals - pos)));
    std::size_t value_start = text.find_first_not_of(" \t", equals + 1);
    std::string value;
    // A quoted value runs to the next quote of the same kind, so it may hold ";" or "=":
    // Password='a;b' gives a;b. Text between the closing quote and the next ";" is dropped.
    if (value_start != std::string::npos && (text[value_start] == '"' || text[value_start] == '\'')) {
      std::size_t close = text.find(text[value_start], value_start + 1);
      if (close == std::string::npos) throw Error("The connection string has an unclosed quote in the value of \"" + key + "\"");
      value = text.substr(value_start + 1, close - value_start - 1);
      pos = text.find(';', close);
      pos = pos == std::string::npos ? text.size() : pos + 1;
    } else {
      // No ";" lies between pos and the "=" here, so the first ";" found from the "=" is the one
      // that ends this value.
      std::size_t end = text.find(';', equals);
      if (end == std::string::npos) end = text.size();
      value = Trim(text.substr(equals + 1, end - equals - 1));
      pos = end + 1;
    }
    // A repeated key keeps its last value, and since keys are lowercased, "Port" and "PORT" count
    // as the same key.
    pairs[key] = value;
  }
  return pairs;
}

// ADO keys of a server connection and their libpq keywords.
const std::map<std::string, std::string>& PostgresKeywords() {
  // Several ADO spellings map to one keyword: Server, Host and Data Source all become host.
  static const std::map<std::string, std::string> keywords = {
      {"host", "host"},         {"server", "host"},       {"data source", "host"},
      {"port", "port"},         {"database", "dbname"},   {"initial catalog", "dbname"},
      {"user id", "user"},      {"uid", "user"},          {"user", "user"},
      {"username", "user"},     {"password", "password"}, {"pwd", "password"},
      {"sslmode", "sslmode"},   {"connect timeout", "connect_timeout"},
      {"application name", "application_name"},
  };
  return keywords;
}

// Keys ADO strings carry that mean nothing here.
bool IsIgnoredKey(const std::string& key) {
  return key == "provider" || key == "persist security info" || key == "mode";
}

ConnectionTarget PostgresTarget(const std::map<std::string, std::string>& pairs) {
  ConnectionTarget target;
  target.kind = ConnectionTarget::Kind::kPostgres;
  // Pairs arrive in the map's alphabetical key order, and Provider is skipped as an ignored key.
  // An unknown key refuses the whole string rather than being dropped.
  for (const auto& [key, value] : pairs) {
    if (IsIgnoredKey(key)) continue;
    auto keyword = PostgresKeywords().find(key);
    if (keyword == PostgresKeywords().end()) {
      throw Error("The connection string key \"" + key + "\" is not known for PostgreSQL");
    }
    target.postgres_keywords.emplace_back(keyword->second, value);
  }
  return target;
}

}  // namespace

ConnectionTarget ParseConnectionString(const std::string& connection_string) {
  std::string trimmed = Trim(connection_string);
  // rfind at position 0 tests for a prefix; this test is case-sensitive, unlike the keys.
  if (trimmed.rfind("postgresql://", 0) == 0 || trimmed.rfind("postgres://", 0) == 0) {
    ConnectionTarget target;
    target.kind = ConnectionTarget::Kind::kPostgres;
    target.postgres_keywords.emplace_back("dbname", trimmed);
    return target;
  }
  auto pairs = SplitPairs(trimmed);
  auto provider_item = pairs.find("provider");
  if (provider_item == pairs.end()) {
    throw Error("The connection string names no Provider: use Provider=SQLite or Provider=PostgreSQL");
  }
  // The provider is compared lowercased, but the messages quote it as it was written.
  std::string provider = Lower(provider_item->second);
  if (provider.rfind("microsoft.jet.oledb", 0) == 0 || provider.rfind("microsoft.ace.oledb", 0) == 0) {
    throw Error("The provider \"" + provider_item->second +
                "\" (Jet/Access databases) is not available on this system: convert the database to SQLite "
                "and use Provider=SQLite;Data Source=<file>");
  }
  if (provider == "sqlite") {
    auto source = pairs.find("data source");
    // An empty Data Source counts as missing.
    if (source == pairs.end() || source->second.empty()) {
      throw Error("The SQLite connection string names no database file: add Data Source=<file>");
    }
    // kind keeps its default, kSqlite.
    ConnectionTarget target;
    target.sqlite_path = source->second;
    return target;
  }
  if (provider == "postgresql" || provider == "postgres") return PostgresTarget(pairs);
  throw Error("The provider \"" + provider_item->second +
              "\" is not supported: use Provider=SQLite or Provider=PostgreSQL");
}

}  // namespace qs::data
