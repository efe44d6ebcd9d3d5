// Qt test support: a temporary folder that holds the per-user profiles for
// the life of a test, so no test reads or writes the user's own settings.
#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace qvtest {

class CTempProfile {
public:
    CTempProfile() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, _folder.path()); }
    ~CTempProfile() = default;
    CTempProfile(const CTempProfile&) = delete;
    CTempProfile& operator=(const CTempProfile&) = delete;

    QString PathGet() const { return _folder.path(); }

private:
    QTemporaryDir _folder;
};

} // namespace qvtest
