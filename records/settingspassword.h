#pragma once

#include <QString>
#include <optional>

// The line server's password as the settings file may hold it. Like libpq with ~/.pgpass, it is
// used only while nobody but its owner may read the file.
namespace records {

class SettingsPassword {
 public:
  static constexpr const char* kKey = "records-server-password";

  struct Lookup {
    std::optional<QString> password;  // none: the file or the key is missing, or refused
    QString error;                    // set when the file holds one that must not be used
  };

  static Lookup Read(const QString& settingsFile);
};

}  // namespace records
