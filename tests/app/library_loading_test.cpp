// Loading the VISA and driver libraries at start-up, and the command-line options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "instrument/discovery.h"
#include "instrument/shared_library.h"
#include "tests/app/app_fixture.h"

// A failed Load leaves IsLoaded false and a reason in LastError. Symbol lookups on the unloaded
// library return null.
TEST(SharedLibrary, MissingLibraryIsNotLoadedAndSaysWhy) {
    CSharedLibrary library;
    EXPECT_FALSE(library.Load("/nonexistent/libnothing.so"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.LastError().empty());
    EXPECT_EQ(library.Symbol("viOpen"), nullptr);
}

TEST(SharedLibrary, FindsSymbolsAndUnloadsOnMove) {
    CSharedLibrary library;
    ASSERT_TRUE(library.Load(SFP_FAKE_VISA));
    EXPECT_NE(library.Symbol("viOpenDefaultRM"), nullptr);
    EXPECT_EQ(library.Symbol("viNoSuchEntry"), nullptr);
    // HasSymbols checks the whole kVisaEntryPoints list at once, not just one name.
    EXPECT_TRUE(library.HasSymbols(kVisaEntryPoints));

    // The move takes over the handle: the source then reports unloaded, so only one of the two
    // objects owns the library.
    CSharedLibrary moved(std::move(library));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(moved.IsLoaded());
    moved.Unload();
    EXPECT_FALSE(moved.IsLoaded());
}

TEST(SharedLibrary, LibraryLackingAnEntryPointIsIncomplete) {
    CSharedLibrary library;
    ASSERT_TRUE(library.Load(SFP_FAKE_VISA_PARTIAL));
    // The library loads, yet HasSymbols is false: a single missing entry point makes it
    // incomplete.
    EXPECT_FALSE(library.HasSymbols(kVisaEntryPoints));
}

TEST(CommandLine, OptionsAreFoundAnywhereInEitherForm) {
    // HasOption is given the lowered line, so "-Name" and "/R" are matched in lower case.
    const auto line = CInstrumentDiscovery::LowerCase("SFP -Name /R");
    EXPECT_TRUE(CInstrumentDiscovery::HasOption(line, 'n'));  // inside the word -name
    EXPECT_TRUE(CInstrumentDiscovery::HasOption(line, 'r'));
    EXPECT_FALSE(CInstrumentDiscovery::HasOption(line, 'a'));
    // In "name" no '-' or '/' comes before the n, so it is not an option.
    EXPECT_FALSE(CInstrumentDiscovery::HasOption("name", 'n'));
}

TEST(CommandLine, ResourceFollowsTheAddressOption) {
    using D = CInstrumentDiscovery;
    // The resource comes back in upper case. Spaces after the option are skipped, and the resource
    // ends at the next space, before "-r".
    EXPECT_EQ(D::ResourceAfterOption(D::LowerCase("-a   gpib0::9::instr -r")), "GPIB0::9::INSTR");
    EXPECT_EQ(D::ResourceAfterOption(D::LowerCase("-r /a VXI0::24::INSTR")), "VXI0::24::INSTR");
    // "/a" is taken before "-a" wherever it stands.
    EXPECT_EQ(D::ResourceAfterOption("-a first /a second"), "SECOND");
    // An option with nothing after it gives an empty string, not an error.
    EXPECT_EQ(D::ResourceAfterOption("-r"), "");
    EXPECT_EQ(D::ResourceAfterOption("/a   "), "");
}

TEST(LibraryNames, EnvironmentOverridesTheDefaults) {
    CAppFixture f;
    f.SetEnv("SFP_VISA_LIBRARY", "/opt/visa/libvisa.so");
    f.SetEnv("SFP_DRIVER_LIBRARY", "/opt/t5150/libtqt5150.so");
    EXPECT_EQ(VisaLibraryName(), "/opt/visa/libvisa.so");
    EXPECT_EQ(DriverLibraryName(), "/opt/t5150/libtqt5150.so");
    // Empty values count as unset, so the defaults return.
    f.SetEnv("SFP_VISA_LIBRARY", "");
    f.SetEnv("SFP_DRIVER_LIBRARY", "");
    EXPECT_EQ(VisaLibraryName(), "libvisa.so");
    const std::string driver = DriverLibraryName();
    // Only the part after the last '/' is compared, because the driver's folder is not fixed by
    // this test.
    EXPECT_EQ(driver.substr(driver.rfind('/') + 1), "libtqt5150.so");
}

TEST(StartUp, WithoutVisaLibraryShowsMessage27AndRunsNonLive) {
    CAppFixture f;
    CSfpApp& app = f.Start();
    // Start() without libraries gives message 27 only. The program still has an instrument (the
    // non-live one), uses panel colour 0x404040 and leaves no wait cursor up.
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kMsg27});
    ASSERT_TRUE(app.HasInstrument());
    EXPECT_EQ(app.m_crPanelColour, 0x404040u);
    EXPECT_EQ(app.WaitCursorCount(), 0);
}

TEST(StartUp, VisaLibraryLackingAnEntryPointCountsAsMissing) {
    CAppFixture f;
    // A library that lacks an entry point is treated the same as no library: same message 27.
    f.Start(SFP_FAKE_VISA_PARTIAL);
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kMsg27});
}

TEST(StartUp, FifoNamedAsALibraryCountsAsMissingInsteadOfBlocking) {
    // dlopen() used to wait for ever for a writer on the FIFO.
    const std::string fifo =
        testing::TempDir() + "library_fifo_" + std::to_string(getpid()) + ".so";
    // The FIFO has no writer, so anything that opened it for reading would wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CSharedLibrary library;
    EXPECT_FALSE(library.Load(fifo));
    // CSharedLibrary checks the file type before loading and names the path in LastError.
    EXPECT_EQ(library.LastError(), fifo + ": not a regular file");
    {
        CAppFixture f;
        // As the VISA library the FIFO gives message 27. As the driver behind a working fake VISA
        // it gives message 28.
        f.Start(fifo.c_str());
        EXPECT_EQ(f.Messages(), std::vector<std::string>{kMsg27});
    }
    {
        CAppFixture f;
        f.Start(SFP_FAKE_VISA, fifo.c_str());
        EXPECT_EQ(f.Messages(), std::vector<std::string>{kMsg28});
    }
    // The FIFO is removed only at the end, so a failed ASSERT above leaves it behind.
    unlink(fifo.c_str());
}

TEST(StartUp, WithVisaButWithoutDriverShowsMessage28) {
    CAppFixture f;
    CSfpApp& app = f.Start(SFP_FAKE_VISA);
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kMsg28});
    EXPECT_EQ(app.m_crPanelColour, 0x404040u);
}

// Both libraries load, but the fake driver opens no session. The program runs non-live with no
// message and the resource name stays "Addr Unknown".
TEST(StartUp, WithBothLibrariesButNoModuleRunsNonLiveSilently) {
    CAppFixture f;
    CSfpApp& app = f.Start(SFP_FAKE_VISA, SFP_FAKE_DRIVER);
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_EQ(app.m_crPanelColour, 0x404040u);
    EXPECT_EQ(app.GetInstrumentResourceName(), "Addr Unknown");
    EXPECT_EQ(app.WaitCursorCount(), 0);
}
