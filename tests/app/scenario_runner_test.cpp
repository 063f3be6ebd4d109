// The scenario runner: its line syntax, its failure reports and its message-box bookkeeping.
#include "tools/scenario/scenario_runner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/app_fixture.h"
#include "tools/scenario/module_command_log.h"
#include "tools/scenario/scenario_script.h"

namespace {

const char* const kStart =
    "env SFP_VISA_LIBRARY=/nonexistent/libvisa.so\n"
    "start\n"
    "expect message \"Cannot load visa32.dll, Creating non-live panel.\"\n";

// Result of one run: whether it passed, and everything the runner wrote. An empty log means the
// scenario said nothing.
struct SRun {
    bool ok;
    std::string log;
};

// The script is always named test.scn, so every report starts "test.scn:". binDir is what ${BIN}
// expands to.
SRun RunScenario(const std::string& text, const std::string& binDir = "/opt/sfp/bin") {
    CScenarioRunner runner("/tmp", binDir);
    std::ostringstream log;
    const bool ok = runner.RunText("test.scn", text, log);
    return {ok, log.str()};
}

// The folder of this test program, where the build puts our VISA and driver libraries too.
std::string ProgramFolder() {
    // /proc/self/exe is Linux's link to the running executable; its folder is where the libraries
    // are looked for.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A live start on one simulated module in process: our VISA library over a bus configuration
// written for the test, and the driver next to the test program.
class ScenarioScpi : public testing::Test {
protected:
    void SetUp() override {
        m_bin = ProgramFolder();
        // The test is skipped when either library is missing, so a build without them still
        // passes.
        if (!std::filesystem::exists(m_bin + "/libsfpvisa.so") ||
            !std::filesystem::exists(m_bin + "/libtqt5150.so"))
            GTEST_SKIP() << "the VISA and driver libraries are not built";
        // One file per test process: ctest runs these tests side by side.
        m_bus = testing::TempDir() + "sfp_scenario_scpi_" + std::to_string(getpid()) + ".conf";
        // The bus configuration names a single resource with backend=sim, the one module the live
        // tests talk to.
        std::ofstream(m_bus) << "GPIB-VXI0::24::INSTR slot=4 manf=0xF5C model=0x515 backend=sim\n";
    }
    void TearDown() override {
        // m_bus stays empty when SetUp skipped before setting it, and then there is nothing to
        // remove.
        if (!m_bus.empty()) std::remove(m_bus.c_str());
    }

    SRun Live(const std::string& lines) {
        return RunScenario(
            "env SFP_VISA_LIBRARY=${BIN}/libsfpvisa.so\n"
            "env SFP_DRIVER_LIBRARY=${BIN}/libtqt5150.so\n"
            "env SFP_BUS_CONFIG=" +
                m_bus +
                "\n"
                "start\n" +
                lines,
            m_bin);
    }

    std::string m_bin;
    std::string m_bus;
};

}  // namespace

TEST(ScenarioScript, SplitsWordsWithQuotesAndEscapes) {
    const auto words = CScenarioScript::SplitWords(R"(expect text 1063  "0x** \"x\" \\"  end)");
    ASSERT_TRUE(words.has_value());
    ASSERT_EQ(words->size(), 5u);
    EXPECT_EQ((*words)[3].text, R"(0x** "x" \)");
    EXPECT_TRUE((*words)[3].quoted);
    EXPECT_FALSE((*words)[4].quoted);
    EXPECT_FALSE(CScenarioScript::SplitWords("type 1062 \"unclosed").has_value());
}

TEST(ScenarioScript, DropsCommentsAndBlankLinesAndKeepsLineNumbers) {
    CScenarioScript script;
    ASSERT_TRUE(
        script.Parse("# comment\n\n  start -r\n   # indented comment\nmenu System Reset\n"));
    ASSERT_EQ(script.Lines().size(), 2u);
    EXPECT_EQ(script.Lines()[0].number, 3);
    EXPECT_EQ(script.Lines()[1].number, 5);
    EXPECT_FALSE(script.Parse("start\nexpect message \"open\n"));
    EXPECT_NE(script.Error().find(":2:"), std::string::npos);
}

// A script that is not a regular file is refused at once: a FIFO would block the runner for
// ever, a directory would read as an empty script that passes.
TEST(ScenarioScript, LoadsOnlyRegularFiles) {
    const std::string base = testing::TempDir() + "sfp_scenario_load_" + std::to_string(getpid());
    const std::string fifo = base + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(base + ".dir");
    std::ofstream(base + ".scn") << "start -r\n";
    CScenarioScript script;
    // The FIFO, the directory and the missing path all give the same error prefix. The last one,
    // the missing file, also carries the system's "No such file" text, which is checked after the
    // loop.
    for (const std::string& path : {fifo, base + ".dir", base + ".missing"}) {
        EXPECT_FALSE(script.Load(path)) << path;
        EXPECT_EQ(script.Error().rfind(path + ": cannot open the scenario file: ", 0), 0u)
            << script.Error();
    }
    EXPECT_NE(script.Error().find("No such file"), std::string::npos) << script.Error();
    ASSERT_TRUE(script.Load(base + ".scn")) << script.Error();
    EXPECT_EQ(script.Lines().size(), 1u);
    std::filesystem::remove(fifo);
    std::filesystem::remove(base + ".dir");
    std::filesystem::remove(base + ".scn");
}

TEST(ScenarioRunner, ExpandsVariablesAndTheProgramFolder) {
    CAppFixture f;
    f.SetEnv("SFP_TEST_VALUE", "abc");
    CScenarioRunner runner(".", "/opt/sfp/bin");
    // ${BIN} expands to the folder given to the runner. A variable that is not set expands to
    // nothing, and an unclosed ${ is left as it is.
    EXPECT_EQ(runner.Expand("${BIN}/libx.so"), "/opt/sfp/bin/libx.so");
    EXPECT_EQ(runner.Expand("[${SFP_TEST_VALUE}][${SFP_NOT_SET_ANYWHERE}]"), "[abc][]");
    EXPECT_EQ(runner.Expand("${unclosed"), "${unclosed");
}

TEST(ScenarioRunner, PassingScenarioSucceedsQuietly) {
    // The runner accepts the menu labels with their & markers and surrounding spaces. A passing
    // run leaves the log completely empty.
    const SRun run = RunScenario(std::string(kStart) +
                                 "menu Panels Status\n"
                                 "click 1015\n"
                                 "expect text 1016 \"0\"\n"
                                 "menu \"&System\" \" Self &Test \"\n"
                                 "expect message \"Self Test Passed.\"\n"
                                 "expect no-message\n");
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ(run.log, "");
}

TEST(ScenarioRunner, FailureNamesFileLineExpectedAndActual) {
    const SRun run = RunScenario(std::string(kStart) +
                                 "menu Panels Status\n"
                                 "click 1015\n"
                                 "expect text 1016 \"1\"\n"
                                 "expect text 1016 \"never checked\"\n");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.log, "test.scn:6: expect text 1016: expected \"1\", got \"0\"\n");
}

TEST(ScenarioRunner, UnreadMessageBoxesFailTheFile) {
    // Start-up's box is never read, so the run fails at the end and the report quotes the box's
    // text.
    const SRun run = RunScenario("env SFP_VISA_LIBRARY=/nonexistent/libvisa.so\nstart\n");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.log.find("unread message boxes"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Cannot load visa32.dll"), std::string::npos);
}

TEST(ScenarioRunner, DialogsAreAnsweredFromTheFollowingLines) {
    // "answer ok" closes the About dialog after "expect text 1" has checked it while it was open.
    // A dialog left open fails the run with "still open", and an answer with no dialog open fails
    // with "no dialog is open".
    EXPECT_TRUE(
        RunScenario(std::string(kStart) +
                    "menu Help About...\nexpect text 1 \"OK\"\nanswer ok\nexpect panel main\n")
            .ok);
    const SRun open = RunScenario(std::string(kStart) + "menu Help About...\n");
    EXPECT_FALSE(open.ok);
    EXPECT_NE(open.log.find("still open"), std::string::npos) << open.log;
    const SRun stray = RunScenario(std::string(kStart) + "answer ok\n");
    EXPECT_FALSE(stray.ok);
    EXPECT_NE(stray.log.find("no dialog is open"), std::string::npos) << stray.log;
}

TEST(ScenarioRunner, UnknownCommandsAndControlsFail) {
    EXPECT_NE(RunScenario(std::string(kStart) + "frobnicate 12\n").log.find("unknown command"),
              std::string::npos);
    EXPECT_NE(RunScenario(std::string(kStart) + "click 4242\n").log.find("no control 4242"),
              std::string::npos);
    EXPECT_NE(RunScenario(std::string(kStart) + "menu System Nothing\n").log.find("no item"),
              std::string::npos);
    // "expect state" is refused for a control the runner does not treat as two-state.
    EXPECT_NE(RunScenario(std::string(kStart) + "expect state 1063 0\n").log.find("two-state"),
              std::string::npos);
}

// Every command and expectation one word short of its shortest form says its usage (and does
// not read past the line).
TEST(ScenarioRunner, LinesShortOfWordsSayTheirUsage) {
    for (const char* line : {"env",
                             "desktop 1",
                             "menu System",
                             "answer",
                             "snapshot",
                             "clear",
                             "module",
                             "click",
                             "dblclick",
                             "rclick",
                             "focus",
                             "key",
                             "type 1062",
                             "select 1062",
                             "scroll 1062",
                             "expect",
                             "expect message",
                             "expect beeps",
                             "expect help-requests",
                             "expect running",
                             "expect file x hex",
                             "expect no-file",
                             "expect scpi",
                             "expect dialog-text",
                             "expect trace-view 0",
                             "expect window 1",
                             "expect panel",
                             "expect visible 1063",
                             "expect focus",
                             "expect text 1063",
                             "expect state 1063",
                             "expect entries",
                             "expect selected 1063"}) {
        const SRun run = RunScenario(std::string(kStart) + line + "\n");
        EXPECT_NE(run.log.find("test.scn:4: usage: "), std::string::npos) << line << run.log;
    }
    EXPECT_NE(RunScenario(std::string(kStart) + "expect bogus 1\n").log.find("unknown expectation"),
              std::string::npos);
}

TEST(ScenarioRunner, ComparesFileBytes) {
    const std::string path =
        testing::TempDir() + "sfp_scenario_bytes_" + std::to_string(getpid()) + ".bin";
    {
        std::ofstream out(path, std::ios::binary);
        // The three-byte string constructor keeps the leading NUL that a plain literal would end
        // at.
        out << std::string("\x00\x7F\x80", 3);
    }
    // Hex bytes may be written with or without spaces. A mismatch reports the actual bytes spaced
    // and in upper case.
    EXPECT_TRUE(
        RunScenario(std::string(kStart) + "expect file " + path + " hex \"00 7F 80\"\n").ok);
    const SRun wrong =
        RunScenario(std::string(kStart) + "expect file " + path + " hex \"007F81\"\n");
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.log.find("got \"00 7F 80\""), std::string::npos) << wrong.log;
    std::remove(path.c_str());
}

TEST(ScenarioRunner, ExitEndsTheProgramAndLaterInputFails) {
    const SRun run =
        RunScenario(std::string(kStart) + "menu System Exit\nexpect running no\nclick 1063\n");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.log.find("the program has ended"), std::string::npos) << run.log;
}

TEST(ScenarioRunner, ScpiLinesFailPlainlyOnTheNonLivePanel) {
    // SCPI lines need a live module; on the non-live panel they fail with this exact text.
    // Malformed SCPI lines give their usage instead of this text.
    const SRun expect = RunScenario(std::string(kStart) + "expect scpi \"*RST\"\n");
    EXPECT_FALSE(expect.ok);
    EXPECT_EQ(expect.log,
              "test.scn:4: expect scpi: the instrument is not live, so no module receives "
              "commands\n");
    EXPECT_NE(RunScenario(std::string(kStart) + "clear scpi\n").log.find("4: clear scpi: the "),
              std::string::npos);
    // A malformed line is reported as such, not as a missing module.
    for (const char* line : {"expect scpi\n", "expect scpi DIG:CONT0\n", "clear scpi now\n"})
        EXPECT_NE(RunScenario(std::string(kStart) + line).log.find("usage: "), std::string::npos)
            << line;
}

// The lines added for failure paths fail plainly: malformed module lines say their usage, a
// module line without a live module says why, and the dialog and file checks name what they saw.
TEST(ScenarioRunner, ModuleDialogTextAndNoFileLinesFailPlainly) {
    for (const char* line : {"module fault\n", "module fault bogus\n", "module fault error 0\n",
                             "module fault delay 70000\n", "module fault noreply 1 2\n",
                             "module input 12 5\n", "module input 0 256\n", "module flag 0 2\n",
                             "module selftest x\n", "module trace-size 0\n"})
        EXPECT_NE(RunScenario(std::string(kStart) + line).log.find("4: usage: module "),
                  std::string::npos)
            << line;
    // A well-formed module line on the non-live panel is refused because no module is live.
    EXPECT_EQ(RunScenario(std::string(kStart) + "module fault none\n").log,
              "test.scn:4: module: the instrument is not live, so no module receives commands\n");
    EXPECT_EQ(RunScenario(std::string(kStart) + "expect dialog-text \"x\"\n").log,
              "test.scn:4: expect dialog-text: no dialog is open\n");
    const SRun about = RunScenario(std::string(kStart) +
                                   "menu Help About...\n"
                                   "expect dialog-text \"About Corvant T5150 Digital I/O\"\n"
                                   "expect dialog-text \"VERSION: A.02.02\"\n"
                                   "expect dialog-text \"OK\"\n"
                                   "answer ok\n");
    EXPECT_NE(
        about.log.find(
            "7: expect dialog-text: expected \"OK\", got \"About Corvant T5150 Digital I/O\", "),
        std::string::npos)
        << about.log;
    const std::string path = testing::TempDir() + "sfp_scenario_nofile_" + std::to_string(getpid());
    // no-file passes while the path is absent and fails once a file is written there.
    EXPECT_TRUE(RunScenario(std::string(kStart) + "expect no-file " + path + "\n").ok);
    std::ofstream(path) << "x";
    EXPECT_EQ(RunScenario(std::string(kStart) + "expect no-file " + path + "\n").log,
              "test.scn:4: expect no-file " + path + ": expected no such file, got a file\n");
    std::remove(path.c_str());
}

TEST(ModuleCommandLog, DropsOnlyTheAppendedStatusQuery) {
    // Only a trailing ";*STB?" after another command is removed. A lone "*STB?" is kept, and of
    // two in a row only the last is dropped.
    EXPECT_EQ(CModuleCommandLog::WithoutStatusQuery("DIG:CONT0 1;*STB?"), "DIG:CONT0 1");
    EXPECT_EQ(CModuleCommandLog::WithoutStatusQuery("*STB?"), "*STB?");
    EXPECT_EQ(CModuleCommandLog::WithoutStatusQuery("*STB?;*STB?"), "*STB?");
    EXPECT_EQ(CModuleCommandLog::WithoutStatusQuery("DIG:CONT0 1"), "DIG:CONT0 1");
}

TEST(ModuleCommandLog, ModuleOverTcpIsNotReachable) {
    const std::string visa = ProgramFolder() + "/libsfpvisa.so";
    if (!std::filesystem::exists(visa)) GTEST_SKIP() << "the VISA library is not built";
    // A listening socket on the loopback address that accepts nothing stands for a module
    // served over TCP: the connection opens, but no module is in this process.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string descriptor =
        "TCPIP0::127.0.0.1::" + std::to_string(ntohs(address.sin_port)) + "::SOCKET";

    CModuleCommandLog log;
    // Attach reports failure as a message. Nothing is attached afterwards, so Take has nothing to
    // give. A missing library gives "cannot load".
    EXPECT_EQ(log.Attach(visa, descriptor),
              descriptor + " is not a module simulated in this process");
    EXPECT_FALSE(log.IsAttached());
    EXPECT_FALSE(log.Take().has_value());
    EXPECT_NE(log.Attach("/nonexistent/libvisa.so", descriptor).find("cannot load"),
              std::string::npos);
    close(listener);
}

TEST_F(ScenarioScpi, CommandsAreTakenOldestFirstFromStartUp) {
    // Commands are taken oldest first, starting with start-up's *RST. Each expect consumes what it
    // matched, and the two clicks' commands come in click order.
    const SRun run = Live(
        "expect scpi \"*RST\"\n"
        "expect scpi none\n"
        "click 1064\n"
        "click 1066\n"
        "expect scpi \"DIG:DATA0:BYTE:POL NEG\" \"DIG:CONT0:POL NEG\"\n"
        "expect scpi none\n");
    EXPECT_TRUE(run.ok) << run.log;
    EXPECT_EQ(run.log, "");
}

TEST_F(ScenarioScpi, MismatchNamesLineExpectedAndActual) {
    const SRun run = Live(
        "clear scpi\n"
        "click 1067\n"
        "expect scpi \"DIG:CONT0 0\"\n");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.log, "test.scn:7: expect scpi: expected \"DIG:CONT0 0\", got \"DIG:CONT0 1\"\n");

    const SRun second = Live("clear scpi\nclick 1067\nexpect scpi \"DIG:CONT0 1\" \"*RST\"\n");
    EXPECT_FALSE(second.ok);
    // One command was sent but two were expected, so the second place is reported "(2 of 2)" as
    // "got no command".
    EXPECT_EQ(second.log, "test.scn:7: expect scpi (2 of 2): expected \"*RST\", got no command\n");
}

TEST_F(ScenarioScpi, NoneListsWhatWasSentWithQuotesEscaped) {
    const SRun run = Live(
        "menu Panels \"Trace Panel\"\n"
        "clear scpi\n"
        "type 1076 \"alpha\"\n"
        "key enter\n"
        "click 1083\n"
        "expect scpi none\n");
    EXPECT_FALSE(run.ok);
    // "none" with commands pending lists them. Quotes inside a command are escaped as \", so the
    // reported text can be pasted back into a scenario line.
    EXPECT_NE(run.log.find("test.scn:10: expect scpi none: expected no command, got "),
              std::string::npos)
        << run.log;
    // A report that holds a name in quotes can be copied back into a scenario line.
    EXPECT_NE(run.log.find("\"TRAC:DEF \\\"ALPHA\\\",1,0\""), std::string::npos) << run.log;
}

TEST_F(ScenarioScpi, ClearSkipsWhatIsUnreadAndLaterCommandsStillCount) {
    // clear drops the unread command from click 1064, while later commands are still recorded.
    // After Exit nothing more is sent, so the final "none" passes.
    const SRun run = Live(
        "click 1064\n"
        "clear scpi\n"
        "expect scpi none\n"
        "click 1068\n"
        "expect scpi \"MEAS:DIG:FLAG0?\"\n"
        "menu System Exit\n"
        "expect running no\n"
        "expect scpi none\n");
    EXPECT_TRUE(run.ok) << run.log;
}
