// The parsers of outside input inside the VISA library: search expressions, resource descriptors,
// the bus configuration and the framing of replies on a byte stream.
#include "visa/bus_config.h"
#include "visa/interface_table.h"
#include "visa/message_framer.h"
#include "visa/resource_expression.h"
#include "visa/resource_name.h"
#include "visa/visa.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <utility>
#include <vector>

using namespace sfpvisa;

namespace {

// One row gives an expression, a resource name and whether the expression must match that whole
// name.
struct MatchCase {
    const char* expression;
    const char* name;
    bool matches;
};

}  // namespace

TEST(ResourceExpression, MatchesAsVisaDefines) {
    // In these expressions, ? is any one character and * or + repeats the item before it. Matching
    // ignores case and must cover the whole name. '.' is an ordinary character, a backslash
    // escapes the next character, [^-] excludes '-', and (A|B) chooses between alternatives.
    const MatchCase cases[] = {
        {"?*INSTR", "VXI0::40::INSTR", true},
        {"?*INSTR", "GPIB0::9::3::INSTR", true},
        {"?*INSTR", "TCPIP0::localhost::5025::SOCKET", false},
        {"?*instr", "VXI0::40::INSTR", true},  // case does not matter
        {"GPIB?*", "GPIB-VXI0::40::INSTR", true},
        {"GPIB[0-9]*::?*INSTR", "GPIB0::9::INSTR", true},
        {"GPIB[0-9]*::?*INSTR", "GPIB-VXI0::9::INSTR", false},
        {"GPIB[^-]?*", "GPIB-VXI0::9::INSTR", false},
        {"VXI0::4+::INSTR", "VXI0::44::INSTR", true},
        {"VXI0::4+::INSTR", "VXI0::::INSTR", false},
        {"(GPIB|VXI)?*INSTR", "VXI0::40::INSTR", true},
        {"(GPIB|VXI)?*INSTR", "ASRL1::INSTR", false},
        {"VXI0::40::INSTR", "VXI0::40::INSTR", true},
        {"VXI0::4::INSTR", "VXI0::40::INSTR", false},  // the whole name must match
        {"VXI0\\::40?*", "VXI0::40::INSTR", true},
        {"a.b", "axb", false},  // '.' is a plain character
        {"a.b", "a.b", true},
    };
    for (const MatchCase& c : cases) {
        const ResourceExpression expression(c.expression);
        // The test stops on an invalid expression, so Matches is never judged on one that failed
        // to compile.
        ASSERT_TRUE(expression.Valid()) << c.expression;
        EXPECT_EQ(expression.Matches(c.name), c.matches) << c.expression << " on " << c.name;
    }
}

TEST(ResourceExpression, RefusesMalformedExpressions) {
    // The expressions refused are: empty text, * with nothing to repeat, unbalanced parentheses or
    // brackets, an attribute clause in braces, a trailing backslash, and an operator with no
    // operand.
    for (const char* bad :
         {"", "*INSTR", "(GPIB", "GPIB)", "[abc", "?*{VI_ATTR_SLOT==5}", "x\\", "|+"}) {
        EXPECT_FALSE(ResourceExpression(bad).Valid()) << bad;
    }
}

TEST(ResourceName, CanonicalSpellings) {
    const std::pair<const char*, const char*> cases[] = {
        {"gpib::9", "GPIB0::9::INSTR"},
        {"GPIB1::9::3::INSTR", "GPIB1::9::3::INSTR"},
        {"vxi::40", "VXI0::40::INSTR"},
        {"GPIB-VXI0::40::instr", "GPIB-VXI0::40::INSTR"},
        {"TCPIP::localhost::5025::SOCKET", "TCPIP0::LOCALHOST::5025::SOCKET"},
    };
    for (const auto& [text, canonical] : cases) {
        const auto name = ResourceName::Parse(text);
        ASSERT_TRUE(name.has_value()) << text;
        EXPECT_EQ(name->canonical, canonical);
    }
    // An IP-address host comes back unchanged, and the port is kept as a number.
    const auto socket = ResourceName::Parse("TCPIP0::127.0.0.1::5025::SOCKET");
    ASSERT_TRUE(socket);
    EXPECT_TRUE(socket->socket);
    EXPECT_EQ(socket->host, "127.0.0.1");
    EXPECT_EQ(socket->port, 5025);
}

TEST(ResourceName, RefusesWhatIsNotADescriptor) {
    // The names refused are: an unknown interface, GPIB addresses of 31 or more, VXI address 256,
    // SOCKET on VXI, ports 0 and 99999, empty or non-numeric fields, an extra VXI field, an empty
    // host part and a space inside a number.
    for (const char* bad : {"", "FOO0::1::INSTR", "GPIB0::31::INSTR", "GPIB0::9::32::INSTR",
                            "VXI0::256::INSTR", "VXI0::40::SOCKET", "TCPIP::host::0::SOCKET",
                            "TCPIP::host::99999::SOCKET", "GPIB0::::INSTR", "GPIBX::9::INSTR",
                            "VXI0::40::1::INSTR", "TCPIP::a:::5025::SOCKET", "VXI0::4 0::INSTR"}) {
        EXPECT_FALSE(ResourceName::Parse(bad).has_value()) << bad;
    }
    // A 300-character name is refused, even though it is made of a single interface-like letter.
    EXPECT_FALSE(ResourceName::Parse(std::string(300, 'G')).has_value());
}

// A name's head takes the first row whose prefix it starts with: a row placed after a shorter
// prefix of its own ("GPIB-VXI" after "GPIB") could never be reached, nor a second row of a class.
TEST(ResourceName, EveryInterfaceRowIsReachable) {
    // Each row is compared with every row before it. Rows with equal prefixes are fine as long as
    // their resource classes differ.
    const auto rows = Interfaces();
    for (std::size_t later = 0; later < rows.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            const bool shadowed = rows[later].prefix != rows[earlier].prefix &&
                                  rows[later].prefix.starts_with(rows[earlier].prefix);
            const bool duplicate = rows[later].prefix == rows[earlier].prefix &&
                                   rows[later].resourceClass == rows[earlier].resourceClass;
            EXPECT_FALSE(shadowed || duplicate)
                << rows[later].prefix << " " << rows[later].resourceClass;
        }
    }
}

TEST(BusConfig, ReadsEveryField) {
    // This input has a comment line, a blank line, a trailing comment, a lower-case short
    // descriptor, a quoted idn with escaped quotes, and a CRLF line ending. None of it is reported
    // as a problem.
    const BusConfig config = BusConfig::Parse(
        "# a comment\n"
        "\n"
        "vxi::40  intf=VXI manf=0xF5C model=0x515 slot=5 backend=sim:one   # trailing comment\n"
        "GPIB0::9::3::INSTR idn=\"MAKER, \\\"X\\\" 1\" backend=tcp:127.0.0.1:5025\n"
        "GPIB-VXI0::41::INSTR slot=-1 la=41 fail=open,intf backend=none\r\n");
    EXPECT_TRUE(config.Problems().empty());
    ASSERT_EQ(config.Resources().size(), 3u);
    const BusResource& vxi = config.Resources()[0];
    EXPECT_EQ(vxi.descriptor, "VXI0::40::INSTR");
    EXPECT_EQ(vxi.intfType, VI_INTF_VXI);
    EXPECT_EQ(vxi.manfId, 0xF5C);
    EXPECT_EQ(vxi.modelCode, 0x515);
    EXPECT_EQ(vxi.slot, 5);
    EXPECT_EQ(vxi.logicalAddress, 40);  // taken from the descriptor
    EXPECT_EQ(vxi.backend, BackendKind::Sim);
    EXPECT_EQ(vxi.simName, "one");
    const BusResource& gpib = config.Resources()[1];
    EXPECT_EQ(gpib.intfType, VI_INTF_GPIB);
    EXPECT_EQ(gpib.primary, 9);
    EXPECT_EQ(gpib.secondary, 3);
    EXPECT_FALSE(gpib.slot.has_value());
    // The escaped quotes in idn="MAKER, \"X\" 1" become literal quotes, giving MAKER, "X" 1.
    EXPECT_EQ(gpib.idn, "MAKER, \"X\" 1");
    EXPECT_EQ(gpib.backend, BackendKind::Tcp);
    EXPECT_EQ(gpib.host, "127.0.0.1");
    EXPECT_EQ(gpib.port, 5025);
    const BusResource& faulty = config.Resources()[2];
    EXPECT_EQ(faulty.slot, -1);
    // fail=open,intf turns into two settings: the open fails with VI_ERROR_RSRC_NFOUND, and
    // reading the interface type fails.
    EXPECT_EQ(faulty.openStatus, VI_ERROR_RSRC_NFOUND);
    EXPECT_TRUE(faulty.intfTypeFails);
    EXPECT_EQ(faulty.backend, BackendKind::None);
}

TEST(BusConfig, SkipsBadLinesAndSaysWhy) {
    const BusConfig config = BusConfig::Parse(
        "NOPE::1\n"
        "VXI0::40::INSTR slot=five\n"
        "VXI0::41::INSTR colour=red\n"
        "VXI0::42::INSTR idn=\"unterminated\n"
        "VXI0::43::INSTR backend=tcp:host:notaport\n"
        "VXI0::44::INSTR manf=0x10000\n"
        "VXI0::45::INSTR slot\n"
        "VXI0::46::INSTR backend=sim\n"
        "vxi::46 backend=sim\n"
        "VXI0::47::INSTR slot=--5\n"
        "VXI0::48::INSTR manf=0x-5\n");
    ASSERT_EQ(config.Resources().size(), 1u);
    EXPECT_EQ(config.Resources()[0].descriptor, "VXI0::46::INSTR");
    ASSERT_EQ(config.Problems().size(), 10u);
    EXPECT_EQ(config.Problems()[0].rfind("line 1:", 0), 0u);
    EXPECT_NE(config.Problems()[7].find("twice"), std::string::npos);
    // A doubled minus sign is refused, as is a minus sign after 0x, and the problem quotes the
    // value as written.
    EXPECT_EQ(config.Problems()[8], "line 10: bad value for 'slot': '--5'");
    EXPECT_EQ(config.Problems()[9], "line 11: bad value for 'manf': '0x-5'");
}

TEST(BusConfig, ReportShowsAFewEscapedProblemsThenACount) {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        // Twenty identical bad lines each contain control bytes ahead of the descriptor.
        text += "\x1b]0;owned\x07 VXI0::1::INSTR\n";
    }
    const std::vector<std::string> report = BusConfig::Parse(text).ProblemReport();
    ASSERT_EQ(report.size(), BusConfig::kProblemsShown + 1);
    // The report shows control bytes as \xHH. It lists the first kProblemsShown problems and then
    // one count line; with 20 problems and "15 more", that is 5 shown.
    EXPECT_EQ(report[0], "line 1: '\\x1B]0;owned\\x07' is not a resource descriptor");
    EXPECT_EQ(report.back(), "15 more problems not shown");
}

TEST(BusConfig, EightyThousandResourcesLoadInLinearTime) {
    std::string text;
    for (int i = 0; i < 80000; ++i) {
        text += "TCPIP0::host" + std::to_string(i) + "::INSTR\n";
    }
    // The last name is added again, which gives 80001 lines. This yields 80000 resources and
    // exactly one "twice" problem.
    text += "TCPIP0::host79999::INSTR\n";
    // Quadratic duplicate checking took 16 s or more here; linear takes a second or two.
    const auto start = std::chrono::steady_clock::now();
    const BusConfig config = BusConfig::Parse(text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(config.Resources().size(), 80000u);
    ASSERT_EQ(config.Problems().size(), 1u);
    EXPECT_NE(config.Problems()[0].find("twice"), std::string::npos);
    ASSERT_NE(config.Find("TCPIP0::HOST123::INST0::INSTR"), nullptr);
    EXPECT_EQ(config.Find("TCPIP0::HOST123::INST0::INSTR")->line, 124);
}

TEST(BusConfig, MissingFileGivesAnEmptyBusAndAProblem) {
    const BusConfig config = BusConfig::Load("/nonexistent/bus.cfg");
    EXPECT_TRUE(config.Resources().empty());
    ASSERT_EQ(config.Problems().size(), 1u);
}

TEST(BusConfig, RefusesWhatIsNotASmallRegularFileWithOneProblemNamingIt) {
    const std::string dir = testing::TempDir() + "bus_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string fifo = dir + "/fifo.bus";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.bus";
    // The file is kLargestFile bytes of '#' followed by a valid line, so it goes over the limit
    // even though it ends in a resource. It must still yield no resources at all.
    std::ofstream(big) << std::string(BusConfig::kLargestFile, '#') << "\nVXI0::1::INSTR\n";
    // A directory used to be an empty bus without a word; /dev/zero and a FIFO without a writer
    // used to be read for ever.
    for (const auto& [path, reason] :
         std::vector<std::pair<std::string, std::string>>{{dir, "not a regular file"},
                                                          {fifo, "not a regular file"},
                                                          {"/dev/zero", "not a regular file"},
                                                          {big, "larger than 1 MiB"}}) {
        // A directory, a FIFO, a device and an oversized file each give exactly one problem naming
        // the path and the reason, and no resources.
        const BusConfig config = BusConfig::Load(path);
        EXPECT_TRUE(config.Resources().empty()) << path;
        ASSERT_EQ(config.Problems().size(), 1u) << path;
        EXPECT_EQ(config.Problems()[0], "cannot read " + path + ": " + reason);
    }
    unlink(fifo.c_str());
    unlink(big.c_str());
    rmdir(dir.c_str());
}

TEST(MessageFramer, SplitsAtLineFeedsOutsideBlocksAndQuotesInPiecesOfTheSizeAsked) {
    MessageFramer framer;
    // The stream's messages are: "1;4", then a definite block "#15" whose five bytes "ab\ncd" hold
    // a line feed that does not end the message, then a quoted '#' that starts no block, then
    // "#0rest" ending at its line feed.
    const std::string stream = std::string("1;4\n#15ab\ncd;0\n-100,\"x#9\"\n") + "#0rest\n";
    // Fed one byte at a time, as a slow connection delivers it.
    for (char c : stream) {
        framer.Feed(&c, 1);
    }
    std::string message;
    EXPECT_TRUE(framer.Take(message, 100));
    EXPECT_EQ(message, "1;4\n");
    // A piece never holds more than asked; the message goes on in the next piece.
    message.clear();
    // Take returns false when it hands back only part of a message. InMessage stays true, and the
    // next Take appends to the same string, which is why message is not cleared before it.
    EXPECT_FALSE(framer.Take(message, 3));
    EXPECT_EQ(message, "#15");
    EXPECT_TRUE(framer.InMessage());
    EXPECT_TRUE(framer.Take(message, 100));
    EXPECT_EQ(message, "#15ab\ncd;0\n");
    message.clear();
    EXPECT_TRUE(framer.Take(message, 100));
    EXPECT_EQ(message, "-100,\"x#9\"\n");
    message.clear();
    EXPECT_TRUE(framer.Take(message, 100));
    EXPECT_EQ(message, "#0rest\n");
    EXPECT_EQ(framer.Buffered(), 0u);
    framer.Feed("partial", 7);
    message.clear();
    // Text with no line feed is kept but yields no message. Reset drops both that text and the
    // in-message state.
    EXPECT_FALSE(framer.Take(message, 100));
    framer.Reset();
    EXPECT_FALSE(framer.InMessage());
    framer.Feed("\n", 1);
    message.clear();
    EXPECT_TRUE(framer.Take(message, 100));
    EXPECT_EQ(message, "\n");  // the partial text was forgotten
}

TEST(ResourceExpression, NestedRepetitionStaysQuick) {
    // A pattern that makes a backtracking matcher take exponential time.
    const ResourceExpression expression("(?*)*(?*)*(?*)*X");
    ASSERT_TRUE(expression.Valid());
    // Both results must come back for a 200-character input: no match without the final X, and a
    // match with it.
    EXPECT_FALSE(expression.Matches(std::string(200, 'A')));
    EXPECT_TRUE(expression.Matches(std::string(200, 'A') + "X"));
}

TEST(ResourceExpression, LongOrDeepExpressionsAreRefusedWithoutOverflowingTheStack) {
    // Before the length limit both of these recursed once per nesting level or alternative.
    EXPECT_FALSE(
        ResourceExpression(std::string(100000, '(') + "A" + std::string(100000, ')')).Valid());
    std::string alternatives = "A";
    for (int i = 0; i < 1000000; ++i) {
        alternatives += "|A";
    }
    EXPECT_FALSE(ResourceExpression(alternatives).Valid());
    // The longest taken still compiles and matches, nested as deep as its length allows.
    const std::string deepest = std::string(127, '(') + "A" + std::string(127, ')') + "*";
    ASSERT_EQ(deepest.size(), ResourceExpression::kLongest);
    ASSERT_TRUE(ResourceExpression(deepest).Valid());
    EXPECT_TRUE(ResourceExpression(deepest).Matches("AAA"));
    EXPECT_FALSE(ResourceExpression(deepest + "A").Valid());
}
