#pragma once

#include <QStringList>

// Who may do what on the line's server. A station's account belongs to the group role
// kStationRole and is named after its station: it may add records and read back its own
// (row-level security on station = current_user), read the limit sets, and nothing more. The
// tables' owner, which creates and migrates them, is not bound by these rules.
namespace records {

class ServerAccess {
 public:
  static constexpr const char* kStationRole = "varnostellion_station";

  // Run by the owner in the transaction that brings the tables to the program's version;
  // grants to kStationRole only where that role exists already.
  static QStringList Statements();
};

}  // namespace records
