// Checks a tool program from outside: how it answers an argument of its own,
// and which shared libraries it needs; and what its About box says.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "Ui/ScriptedUi.h"
#include "qvtest/ProgramVersion.h"

namespace qvtest {

/// The program refuses `argument` with exit 2 and "NAME: unknown argument:
/// X" followed by its usage, and needs no shared library of this project.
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
    const QByteArray lines = (name + ": unknown argument: " + argument + "\nusage: " + name + "\n").toUtf8();
    const QByteArray said = run.readAllStandardError();
    EXPECT_TRUE(said.contains(lines)) << said.constData();

    QProcess readelf;
    readelf.start("readelf", {"-d", program});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    const QString needed = QString::fromLatin1(readelf.readAllStandardOutput());
    ASSERT_TRUE(needed.contains("NEEDED"));
    for (const char* ours : {"orvik", "plintho", "tessel", "model201", "qv"})
        EXPECT_FALSE(needed.contains(QString("lib") + ours)) << ours;
}

/// The About box `show` opens is "About NAME" with `lines`, then the suite's
/// version as the program's --version gives it.
inline void ToolAboutCheck(const QString& name, Orvik::Ui::CScriptedUi& ui, const std::function<void()>& show,
                           const QStringList& lines)
{
    const QString product = VersionSaid(name);
    ASSERT_FALSE(product.isEmpty());
    QStringList shown;
    QString title;
    ui.Dialog([&](QDialog& dialog) {
        title = dialog.windowTitle();
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            shown << label->text();
        dialog.accept();
    });
    show();
    EXPECT_EQ(title, "About " + name);
    QStringList expected = lines;
    expected << "Quorvane " + product;
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(ui.Failures().isEmpty()) << ui.Failures().join('\n').toStdString();
}

} // namespace qvtest
