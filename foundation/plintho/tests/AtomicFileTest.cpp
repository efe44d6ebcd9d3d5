// Atomic saves: what happens after the rename has put the new file in place.
#include "Plintho/File/AtomicFile.h"

#include <filesystem>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Plintho/Debug.h"
#include "qvtest/Files.h"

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

} // namespace
