// Checks a tool program from outside: how it answers an argument of its own,
// and which shared libraries it needs.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace qvtest {

/// The program refuses `argument` with exit 2 and "NAME: unknown argument:
/// X", and needs no shared library of this project.
inline void ToolProgramCheck(const QString& name, const QString& argument)
{
    const QString program = QStringLiteral(QV_BINARY_DIR "/bin/") + name;
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    run.start(program, {argument});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 2);
    const QByteArray line = (name + ": unknown argument: " + argument + "\n").toUtf8();
    EXPECT_TRUE(run.readAllStandardError().contains(line)) << line.constData();

    QProcess readelf;
    readelf.start("readelf", {"-d", program});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    const QString needed = QString::fromLatin1(readelf.readAllStandardOutput());
    ASSERT_TRUE(needed.contains("NEEDED"));
    for (const char* ours : {"orvik", "plintho", "tessel", "model201", "qv"})
        EXPECT_FALSE(needed.contains(QString("lib") + ours)) << ours;
}

} // namespace qvtest
