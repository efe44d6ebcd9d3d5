/*
 * Checks that integers and texts survive a write and a read through CProfile, that absent or
 * unusable values give the caller's default, and that a failed write is reported. Each test starts
 * with its own temporary folder and profile, and writes through the profile's setters or, for
 * malformed input, straight into the INI file. The last two tests move the file's location, by
 * QSettings' path or an environment variable, while the same profile object stays in use.
 */
#include "Profile/Profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "qvtest/EnvironmentSet.h"
#include "qvtest/TempProfile.h"

namespace {

using Orvik::Profile::CProfile;

class ProfileTest : public testing::Test {
protected:
    // Declared before the profile, so it is constructed first and destroyed last.
    qvtest::CTempProfile folder;
    CProfile profile;

    // Writes a value the way a user editing the file by hand would.
    void RawSet(const QString& key, const QByteArray& text)
    {
        QFile file(profile.FileNameGet());
        // Opening a file does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(file).path());
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Each call appends another [Settings] header, so HandTypedValues, with five calls, relies
        // on repeated sections being read as one.
        file.write("[Settings]\n" + key.toLatin1() + "=" + text + "\n");
    }
};

TEST_F(ProfileTest, IntegersAndTextsReadBackAndMissingValuesGiveTheDefault)
{
    EXPECT_EQ(profile.IntegerGet("Settings", "MaxMRU", 4), 4);
    EXPECT_EQ(profile.TextGet("Settings", "Last Workspace", "none"), "none");
    // Reading with a default must not create the section.
    EXPECT_FALSE(profile.Exists("Settings"));

    EXPECT_TRUE(profile.IntegerSet("Settings", "MaxMRU", -12));
    EXPECT_TRUE(profile.TextSet("Settings", "Last Workspace", "/data/a b.qvw"));
    EXPECT_EQ(profile.IntegerGet("Settings", "MaxMRU", 4), -12);
    EXPECT_EQ(profile.TextGet("Settings", "Last Workspace"), "/data/a b.qvw");
    EXPECT_TRUE(profile.Exists("Settings"));
    EXPECT_FALSE(profile.Exists("settings")) << "names are case-sensitive";
    EXPECT_EQ(profile.IntegerGet("Settings", "maxmru", 7), 7);

    // The viewer's profile is a file of its own.
    CProfile viewer(QString::fromLatin1(Orvik::Profile::Viewer));
    // The default 9, not the -12 stored above, shows that the two programs share no values.
    EXPECT_EQ(viewer.IntegerGet("Settings", "MaxMRU", 9), 9);
    EXPECT_NE(viewer.FileNameGet(), profile.FileNameGet());
}

TEST_F(ProfileTest, HandTypedValues)
{
    RawSet("A", "12x");
    RawSet("B", " 42 ");
    // Above 2147483647, the largest 32-bit integer.
    RawSet("C", "99999999999");
    RawSet("D", "C:/data/a,b.qvc");
    RawSet("E", "");
    EXPECT_EQ(profile.IntegerGet("Settings", "A", 5), 5) << "not a number";
    EXPECT_EQ(profile.IntegerGet("Settings", "C", 5), 5) << "out of range";
    EXPECT_EQ(profile.IntegerGet("Settings", "E", 5), 5);
    EXPECT_EQ(profile.IntegerGet("Settings", "D", 5), 5);
    // QSettings splits an unquoted value at its commas into a list; the text must still come back
    // in one piece.
    EXPECT_EQ(profile.TextGet("Settings", "D"), "C:/data/a,b.qvc") << "a comma makes no list";
    // A key that is present but empty is a valid text, so "x" is not used, while the integer read
    // above falls back to 5.
    EXPECT_EQ(profile.TextGet("Settings", "E", "x"), "");
    // QSettings trims the blanks of an unquoted INI value.
    EXPECT_EQ(profile.IntegerGet("Settings", "B", 5), 42);
}

TEST_F(ProfileTest, AWriteThatCannotBeSavedFails)
{
    // The profile folder lies under a regular file: nothing can be created.
    QFile blocker(folder.PathGet() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName());
    EXPECT_FALSE(profile.IntegerSet("Settings", "MaxMRU", 3));
    EXPECT_FALSE(profile.TextSet("Settings", "Last Workspace", "x"));
    // This path is shared by the whole process, so it is put back; the same profile object can
    // then save again.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.PathGet());
    EXPECT_TRUE(profile.IntegerSet("Settings", "MaxMRU", 3));
}

// QV_PROFILE_FOLDER names the folder of every program's profile (the demo
// runs its programs so): what one program of the suite writes there, another
// started in the same environment reads; unset or empty, the user's own.
TEST_F(ProfileTest, TheProfileFolderVariableNamesTheFolderOfEveryProgramsProfile)
{
    ASSERT_TRUE(profile.TextSet("Settings", "Last Workspace", "own.qvw"));
    const QString own = profile.FileNameGet();
    QTemporaryDir demo;
    {
        const qvtest::CEnvironmentSet set("QV_PROFILE_FOLDER", demo.path().toStdString());
        EXPECT_EQ(profile.FileNameGet(), demo.path() + "/Orvik/Quorvane Monitor.ini");
        EXPECT_EQ(CProfile("Quorvane Viewer").FileNameGet(), demo.path() + "/Orvik/Quorvane Viewer.ini");
        // "own.qvw" was stored before the variable was set, so an empty text shows that the user's
        // own file is not read.
        EXPECT_EQ(profile.TextGet("Settings", "Last Workspace"), "");
        EXPECT_TRUE(profile.TextSet("Settings", "Last Workspace", "demo.qvw"));
        EXPECT_TRUE(CProfile("Quorvane Viewer").IntegerSet("Default Units", "Y_axis", 2));
        EXPECT_TRUE(QFile::exists(demo.path() + "/Orvik/Quorvane Viewer.ini"));
        EXPECT_TRUE(profile.Exists("Settings"));
        EXPECT_TRUE(profile.Contains("Settings", "Last Workspace"));
    }
    {
        const qvtest::CEnvironmentSet empty("QV_PROFILE_FOLDER", "");
        EXPECT_EQ(profile.FileNameGet(), own);
    }
    EXPECT_EQ(profile.FileNameGet(), own);
    EXPECT_EQ(profile.TextGet("Settings", "Last Workspace"), "own.qvw");
    EXPECT_FALSE(CProfile("Quorvane Viewer").Exists("Default Units"));
}

} // namespace
