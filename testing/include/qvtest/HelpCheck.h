// A program's help command as a user meets it: the desktop is asked to open
// the program's page of the user guide where the build put it; without the
// guide, a box names where it was looked for.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include "Ui/Help.h"
#include "Ui/ScriptedUi.h"

namespace qvtest {

/// The guide's folder in the build tree, as the install lays it out.
inline QString HelpFolder()
{
    return QDir::cleanPath(QStringLiteral(QV_BINARY_DIR "/share/quorvane/help"));
}

/// `help` (the program's help command) opens `page` of the guide and
/// nothing else; with the guide missing it names the page's path.
inline void HelpCheck(Orvik::Ui::CScriptedUi& ui, const QString& page, const std::function<void()>& help)
{
    QStringList asked; // the files the desktop was asked to open
    const auto opener = [&asked](const QUrl& url) {
        asked << (url.isLocalFile() ? url.toLocalFile() : url.toString());
        return true;
    };
    ui.Clear();
    {
        const Orvik::Ui::CHelpScope scope(QString(), opener);
        help();
    }
    EXPECT_EQ(asked, QStringList{HelpFolder() + QLatin1Char('/') + page});
    EXPECT_TRUE(ui.BoxTexts().isEmpty()) << ui.BoxTexts().join('\n').toStdString();

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    asked.clear();
    ui.Answer(Orvik::Ui::Button::Ok);
    {
        const Orvik::Ui::CHelpScope scope(empty.path(), opener);
        help();
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(ui.BoxTexts(),
              QStringList{"The user guide was not found: it was looked for at " + empty.path() + "/" + page + "."});
    EXPECT_TRUE(ui.Failures().isEmpty()) << ui.Failures().join('\n').toStdString();
}

} // namespace qvtest
