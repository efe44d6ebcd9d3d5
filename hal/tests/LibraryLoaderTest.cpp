// The vendor-library loader: the file name mapping, the search order (the
// folder of QV_VENDOR_LIB_DIR first, then the program's), and failures.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "HAL/LibraryLoader.h"

namespace {

using Orvik::HAL::CLibraryLoader;
namespace fs = std::filesystem;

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

TEST_F(LibraryLoaderTest, SearchesTheVariablesFolderFirstThenTheProgramsFolder)
{
    {
        FolderVariableScope scope(folder.string());
        const auto folders = CLibraryLoader::Folders();
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0], folder.string());
        EXPECT_EQ(folders[1], ProgramFolder().string());

        // Nothing in the variable's folder: the stand-in beside the program.
        CLibraryLoader beside;
        ASSERT_TRUE(beside.Load("LB00201.DLL")) << beside.ErrorGet();
        EXPECT_EQ(fs::path(beside.PathGet()), ProgramFolder() / "libLB00201.so");
        EXPECT_NE(beside.SymbolGet("SetPtrs"), nullptr);
        EXPECT_EQ(beside.SymbolGet("NoSuchEntry"), nullptr);

        // A copy in the variable's folder wins.
        fs::copy_file(ProgramFolder() / "libLB00201.so", folder / "libLB00201.so");
        CLibraryLoader first;
        ASSERT_TRUE(first.Load("LB00201.DLL")) << first.ErrorGet();
        EXPECT_EQ(fs::path(first.PathGet()), folder / "libLB00201.so");
    }
    ::unsetenv(CLibraryLoader::DirectoryVariable);
    EXPECT_EQ(CLibraryLoader::Folders().size(), 1u);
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

    // A file that is found but does not load ends the search.
    std::ofstream(folder / "libLB00201.so") << "not a shared library";
    EXPECT_FALSE(loader.Load("LB00201.DLL"));
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_FALSE(loader.ErrorGet().empty());
}

TEST_F(LibraryLoaderTest, ALoadedLibraryStaysForTheLifeOfTheProcess)
{
    // A copy no other test has loaded: only this loader holds it.
    fs::copy_file(ProgramFolder() / "libLB00201.so", folder / "libLB00201.so");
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
