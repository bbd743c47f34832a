/*
 * Returns the server password from an INI settings file only when the file grants no rights to
 * group or others. A missing file or key gives neither a password nor an error.
 */
#include "records/settingspassword.h"

#include <QFile>
#include <QSettings>
#include <sys/stat.h>

namespace records {

SettingsPassword::Lookup SettingsPassword::Read(const QString& settingsFile) {
  struct stat status {};
  if (::stat(QFile::encodeName(settingsFile).constData(), &status) != 0) return {};
  const QSettings settings(settingsFile, QSettings::IniFormat);
  if (!settings.contains(QLatin1String(kKey))) return {};
  // A file of mode 0644 has group and other bits set, so this returns no password and an error
  // quoting mode 0644.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {std::nullopt,
            QStringLiteral("the settings file %1 holds the server password but others may read it (mode %2): "
                           "the password is not used until only its owner may (chmod 600 %1)")
                .arg(settingsFile)
                .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'))};
  }
  return {settings.value(QLatin1String(kKey)).toString(), QString()};
}

}  // namespace records
