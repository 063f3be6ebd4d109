// The scenario runner: its line syntax, its failure reports and its message-box bookkeeping.
#include "tools/scenario/scenario_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/app/app_fixture.h"
#include "tools/scenario/scenario_script.h"

namespace {

const char* const kStart =
    "env SFP_VISA_LIBRARY=/nonexistent/libvisa.so\n"
    "start\n"
    "expect message \"Cannot load visa32.dll, Creating non-live panel.\"\n";

struct SRun {
    bool ok;
    std::string log;
};

SRun RunScenario(const std::string& text) {
    CScenarioRunner runner("/tmp", "/opt/sfp/bin");
    std::ostringstream log;
    const bool ok = runner.RunText("test.scn", text, log);
    return {ok, log.str()};
}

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

TEST(ScenarioRunner, ExpandsVariablesAndTheProgramFolder) {
    CAppFixture f;
    f.SetEnv("SFP_TEST_VALUE", "abc");
    CScenarioRunner runner(".", "/opt/sfp/bin");
    EXPECT_EQ(runner.Expand("${BIN}/libx.so"), "/opt/sfp/bin/libx.so");
    EXPECT_EQ(runner.Expand("[${SFP_TEST_VALUE}][${SFP_NOT_SET_ANYWHERE}]"), "[abc][]");
    EXPECT_EQ(runner.Expand("${unclosed"), "${unclosed");
}

TEST(ScenarioRunner, PassingScenarioSucceedsQuietly) {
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
    const SRun run = RunScenario("env SFP_VISA_LIBRARY=/nonexistent/libvisa.so\nstart\n");
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.log.find("unread message boxes"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Cannot load visa32.dll"), std::string::npos);
}

TEST(ScenarioRunner, DialogsAreAnsweredFromTheFollowingLines) {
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
}

TEST(ScenarioRunner, ComparesFileBytes) {
    const std::string path = testing::TempDir() + "sfp_scenario_bytes.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x00\x7F\x80", 3);
    }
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
