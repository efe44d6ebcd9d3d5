// The vendor-library loader: the file name mapping, the search order (the
// folder of QV_VENDOR_LIB_DIR, the system's library path, the program's
// folder, our stand-ins last), the stand-in mark, and failures.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "HAL/HostServices.h"
#include "HAL/LibraryLoader.h"
#include "HAL/RecordingHost.h"
#include "qvtest/Files.h"
#include "qvtest/SystemLibraryPath.h"

namespace {

using Orvik::HAL::CLibraryLoader;
namespace fs = std::filesystem;

using qvtest::NoiseBytes;

// Sets the folder variable for one test and restores it afterwards.
class FolderVariableScope {
public:
    explicit FolderVariableScope(const std::string& folder)
    {
        if (const char* old = std::getenv(CLibraryLoader::DirectoryVariable)) _previous = old;
        ::setenv(CLibraryLoader::DirectoryVariable, folder.c_str(), 1);
    }
    ~FolderVariableScope()
    {
        if (_previous)
            ::setenv(CLibraryLoader::DirectoryVariable, _previous->c_str(), 1);
        else
            ::unsetenv(CLibraryLoader::DirectoryVariable);
    }

private:
    std::optional<std::string> _previous;
};

class LibraryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of its own per test: a library once loaded from a path
        // stays loaded, whatever later lies at that path.
        folder = fs::path(::testing::TempDir()) / ("loader_test_" + std::to_string(::getpid()) + "_" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }
    static fs::path StandInFolder() { return (ProgramFolder() / "../lib/quorvane/standin").lexically_normal(); }

    fs::path folder;
};

TEST_F(LibraryLoaderTest, MapsTheWindowsFileName)
{
    struct Case {
        const char* windows;
        const char* shared;
    };
    for (const Case& c :
         {Case{"LB00201.DLL", "libLB00201.so"}, Case{"AD_USB2k.DLL", "libAD_USB2k.so"}, Case{"M40x.dll", "libM40x.so"},
          Case{"AD_USB.Dll", "libAD_USB.so"}, Case{"Plain", "libPlain.so"}, Case{".DLL", "lib.so"}})
        EXPECT_EQ(CLibraryLoader::SharedName(c.windows), c.shared) << c.windows;
}

TEST_F(LibraryLoaderTest, SearchesTheVariablesFolderTheSystemTheProgramsFolderThenTheStandIns)
{
    {
        FolderVariableScope scope(folder.string());
        const auto folders = CLibraryLoader::Folders();
        ASSERT_EQ(folders.size(), 4u);
        EXPECT_EQ(folders[0], folder.string());
        EXPECT_EQ(folders[1], CLibraryLoader::SystemPath);
        EXPECT_EQ(folders[2], ProgramFolder().string());
        EXPECT_EQ(folders[3], StandInFolder().string());
        EXPECT_EQ(CLibraryLoader::StandInFolder(), StandInFolder().string());

        // Nothing in the variable's folder, on the system's path or beside
        // the program: our stand-in, which says so.
        CLibraryLoader last;
        ASSERT_TRUE(last.Load("LB00201.DLL")) << last.ErrorGet();
        EXPECT_EQ(fs::path(last.PathGet()), StandInFolder() / "libLB00201.so");
        EXPECT_TRUE(last.StandInGet());
        EXPECT_NE(last.SymbolGet("SetPtrs"), nullptr);
        EXPECT_EQ(last.SymbolGet("NoSuchEntry"), nullptr);

        // A copy in the variable's folder wins.
        fs::copy_file(StandInFolder() / "libLB00201.so", folder / "libLB00201.so");
        CLibraryLoader first;
        ASSERT_TRUE(first.Load("LB00201.DLL")) << first.ErrorGet();
        EXPECT_EQ(fs::path(first.PathGet()), folder / "libLB00201.so");
    }
    ::unsetenv(CLibraryLoader::DirectoryVariable);
    EXPECT_EQ(CLibraryLoader::Folders().size(), 3u);
}

// A library of the same file name and entries without our mark (as a
// vendor's would be) is used whenever it is found before the stand-in, and
// only the stand-in is taken for one.
TEST_F(LibraryLoaderTest, AnUnmarkedLibraryFoundFirstWinsAndOnlyTheMarkedOneIsAStandIn)
{
    CLibraryLoader marked;
    ASSERT_TRUE(marked.Load("LB00201.DLL")) << marked.ErrorGet();
    EXPECT_TRUE(marked.StandInGet());

    FolderVariableScope scope(LB00201_UNMARKED_DIR);
    CLibraryLoader vendors;
    ASSERT_TRUE(vendors.Load("LB00201.DLL")) << vendors.ErrorGet();
    EXPECT_EQ(fs::path(vendors.PathGet()), fs::path(LB00201_UNMARKED_DIR) / "libLB00201.so");
    EXPECT_NE(vendors.SymbolGet("SetPtrs"), nullptr);
    EXPECT_FALSE(vendors.StandInGet());
    // Both are in the process now; each handle reads its own library.
    EXPECT_TRUE(marked.StandInGet());
}

// The demo's profile asks for the stand-ins: they come before everything,
// the vendor's library in the variable's folder included.
TEST_F(LibraryLoaderTest, AProfileThatAsksForTheStandInsPutsThemFirst)
{
    auto host = std::make_shared<Orvik::HAL::Host::CRecordingHost>();
    Orvik::HAL::Host::CHostScope hostScope(host);
    FolderVariableScope scope(LB00201_UNMARKED_DIR);
    host->ProfileIntegerSet(Orvik::HAL::Host::Profile::Settings, Orvik::HAL::Host::Profile::StandInLibraries, 1);
    const auto folders = CLibraryLoader::Folders();
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders.front(), StandInFolder().string());
    EXPECT_EQ(folders[1], LB00201_UNMARKED_DIR);
    CLibraryLoader loader;
    ASSERT_TRUE(loader.Load("LB00201.DLL")) << loader.ErrorGet();
    EXPECT_TRUE(loader.StandInGet());

    host->ProfileIntegerSet(Orvik::HAL::Host::Profile::Settings, Orvik::HAL::Host::Profile::StandInLibraries, 0);
    ASSERT_TRUE(loader.Load("LB00201.DLL")) << loader.ErrorGet();
    EXPECT_FALSE(loader.StandInGet());
}

TEST_F(LibraryLoaderTest, FailuresLeaveNothingLoaded)
{
    FolderVariableScope scope(folder.string());
    CLibraryLoader loader;
    ASSERT_TRUE(loader.Load("LB00201.DLL"));

    EXPECT_FALSE(loader.Load("NoSuchVendor.DLL"));
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_NE(loader.ErrorGet().find("libNoSuchVendor.so"), std::string::npos) << loader.ErrorGet();
    EXPECT_EQ(loader.SymbolGet("SetPtrs"), nullptr);
}

// Bytes that are no library, and another vendor's library under the name:
// the search ends at the file, and the failure names it with the dynamic
// loader's reason or the entry it lacks.
TEST_F(LibraryLoaderTest, AFileThatIsNotTheLibraryIsNamedWithWhy)
{
    FolderVariableScope scope(folder.string());
    const fs::path file = folder / "libLB00201.so";
    std::ofstream(file, std::ios::binary) << NoiseBytes();
    CLibraryLoader loader;
    EXPECT_FALSE(loader.Load("LB00201.DLL"));
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.ErrorGet(), file.string() + ": invalid ELF header");

    fs::remove(file);
    fs::copy_file(StandInFolder() / "libM40x.so", file);
    ASSERT_TRUE(loader.Load("LB00201.DLL")) << loader.ErrorGet();
    const char* const names[] = {"SetPtrs", "SignOn"};
    void* entries[2] = {};
    EXPECT_FALSE(loader.EntriesResolve(names, entries));
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.ErrorGet(), file.string() + ": it lacks the entry SetPtrs");
}

// A file there that does not load is passed over: the library is found
// further on, and the file is named with the dynamic loader's reason.
TEST(LibraryLoaderSystemPath, ABrokenLibraryThereIsPassedOverAndNamed)
{
    qvtest::BrokenOnSystemPathCheck("libLB00201.so", [](const fs::path& broken) {
        CLibraryLoader loader;
        const bool loaded = loader.Load("LB00201.DLL");
        std::string notes;
        for (const std::string& note : loader.PassedOverGet())
            notes += note + "|";
        const bool held = loaded && loader.StandInGet() &&
                          notes == "Passed over libLB00201.so on the system's library path: " + broken.string() +
                                       ": invalid ELF header|";
        return held ? std::string()
                    : "loaded " + std::to_string(loaded) + " from " + loader.PathGet() + "; notes: " + notes;
    });
}

TEST_F(LibraryLoaderTest, ALoadedLibraryStaysForTheLifeOfTheProcess)
{
    // A copy no other test has loaded: only this loader holds it.
    fs::copy_file(StandInFolder() / "libLB00201.so", folder / "libLB00201.so");
    FolderVariableScope scope(folder.string());
    const std::string path = (folder / "libLB00201.so").string();
    {
        CLibraryLoader loader;
        ASSERT_TRUE(loader.Load("LB00201.DLL")) << loader.ErrorGet();
        ASSERT_EQ(loader.PathGet(), path);
        loader.Free();
    }
    void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "unloaded when its last handle went";
    if (still) ::dlclose(still);
}

TEST_F(LibraryLoaderTest, MovesAndFrees)
{
    CLibraryLoader loader;
    ASSERT_TRUE(loader.Load("LB00201.DLL"));
    CLibraryLoader moved(std::move(loader));
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_TRUE(moved.IsLoaded());
    moved.Free();
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_TRUE(moved.PathGet().empty());
}

} // namespace
