// What a program of the build answers to --version, as a user reads it: the
// version every About box of the suite shows as well.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace qvtest {

/// The version in `bin/NAME --version`'s "NAME VERSION"; empty when the
/// program says anything else or fails.
inline QString VersionSaid(const QString& name)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(QV_BINARY_DIR "/bin/") + name, {QStringLiteral("--version")});
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return {};
    const QString said = QString::fromUtf8(run.readAllStandardOutput());
    const QString prefix = name + QLatin1Char(' ');
    if (!said.startsWith(prefix) || !said.endsWith(QLatin1Char('\n'))) return {};
    return said.mid(prefix.size()).chopped(1);
}

} // namespace qvtest
