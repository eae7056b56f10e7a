#pragma once
// The version record every program and test binary of the suite carries: a marker
// "\x7f" "FENWIXVER1" NUL, then NUL-terminated key/value pairs (ProductName,
// FileVersion, ProductVersion, CompanyName, FileDescription, InternalName) ended by an
// empty key, in the section ".fenwix_version". The reader trusts no length in the file.

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace fenwix::platform {

struct VersionRecord {
  std::vector<std::pair<QString, QString>> values;  // in record order
  // The value of key (case ignored); empty when absent.
  QString Value(const QString& key) const;
  bool Has(const QString& key) const;
};

// The record in file; nothing when the file has none or cannot be read.
std::optional<VersionRecord> ReadVersionRecord(const QString& file);
// The record of the running program.
std::optional<VersionRecord> OwnVersionRecord();

}  // namespace fenwix::platform
