// Atomic saves: what happens after the rename has put the new file in place.
#include "Plintho/File/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"
#include "qvtest/Files.h"
#include "qvtest/KilledSave.h"
#include "qvtest/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Exit codes of the saving child.
constexpr int Saved = 0;
constexpr int Threw = 1;
constexpr int NotNoted = 2;
constexpr int NoUser = 3;
constexpr int Unreachable = 4;

TEST(AtomicFile, AFolderThatCannotBeFlushedAfterTheRenameIsNoFailure)
{
    // A folder we may write and enter but not read: the rename works, opening
    // the folder to flush it does not. Root reads every folder, so the save
    // runs in a child as an unprivileged user then.
    const fs::path folder = fs::temp_directory_path() / ("qv-atomic-unreadable-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    uid_t user = ::geteuid();
    gid_t group = ::getegid();
    if (user == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        user = nobody ? nobody->pw_uid : 65534;
        group = nobody ? nobody->pw_gid : 65534;
        ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    const fs::path file = folder / "kept.txt";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0))
            ::_exit(NoUser);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) ::_exit(Unreachable);
        Plintho::Debug::Capture capture;
        try {
            Plintho::File::CAtomicFile::Save(file.string(), "new content");
        } catch (...) {
            ::_exit(Threw);
        }
        const bool noted = capture.Text().find("flushing the folder failed") != std::string::npos;
        ::_exit(noted ? Saved : NotNoted);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == Unreachable) {
        fs::remove_all(folder);
        GTEST_SKIP() << "the unprivileged user cannot reach " << folder;
    }
    EXPECT_EQ(WEXITSTATUS(status), Saved) << "1: the save threw, 2: no debug line, 3: no unprivileged user";

    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(qvtest::FileContents(file), "new content");
    fs::remove_all(folder);
}

TEST(AtomicFile, RewriteReplacesBytesWrittenBefore)
{
    qvtest::CTempFolder folder("qv-atomic-rewrite");
    const fs::path target = folder / "file.bin";
    Plintho::File::CAtomicFile file(target.string());
    file.Write("head: ????, body");
    file.Rewrite(6, "done");
    file.Write(", tail");
    file.Commit();
    EXPECT_EQ(qvtest::FileContents(target), "head: done, body, tail");
    EXPECT_THROW(file.Rewrite(0, "late"), xstl::io_error);
}

TEST(AtomicFile, TheTemporaryOfAKilledSaveGoesWhatALiveSaveHoldsStays)
{
    qvtest::CTempFolder folder("qv-atomic-stale");
    const fs::path target = folder / "out.xls";
    const std::string killed = qvtest::KilledSave(target);
    ASSERT_FALSE(killed.empty()) << "the killed save left its temporary";

    // A save running here, and one whose process ended while another holds
    // its lock (a file system shared with another machine).
    Plintho::File::CAtomicFile live((folder / "live.xls").string());
    live.Write("live");
    const std::string ended = std::to_string(qvtest::EndedProcess());
    const std::string held = ".held.xls.tmp-" + ended + "-0-1";
    std::ofstream(folder / held) << "held";
    const int lock = ::open((folder / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Names like it that are no temporary of a save, and a link named like
    // one: they stay, and so does what the link points to.
    const std::vector<std::string> others = {"out.xls.tmp-" + ended + "-0-1", ".out.xls.tmp-" + ended + "-0",
                                             ".out.xls.tmp-" + ended + "-0-1x", ".tmp-" + ended + "-0-1",
                                             ".out.xls.tmp--" + ended + "-0-1"};
    for (const std::string& name : others)
        std::ofstream(folder / name) << "user's";
    std::ofstream(folder / "pointed") << "pointed";
    fs::create_symlink(folder / "pointed", folder / (".link.tmp-" + ended + "-0-1"));

    Plintho::File::CAtomicFile::StaleTemporariesRemove(target.string());
    EXPECT_FALSE(fs::exists(folder / killed));
    EXPECT_TRUE(fs::exists(folder / held));
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_symlink(folder / (".link.tmp-" + ended + "-0-1")));
    EXPECT_EQ(qvtest::FileContents(folder / "pointed"), "pointed");
    ASSERT_EQ(qvtest::Temporaries(folder / "live.xls").size(), 1u);
    live.Commit();
    EXPECT_EQ(qvtest::FileContents(folder / "live.xls"), "live");

    // Once nobody holds it, it goes too.
    ::close(lock);
    Plintho::File::CAtomicFile::StaleTemporariesRemove(target.string());
    EXPECT_FALSE(fs::exists(folder / held));
}

} // namespace
