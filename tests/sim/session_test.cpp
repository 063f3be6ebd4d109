// Framing of the byte stream, limits, faults, device clear and sharing one module.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/module.h"

namespace sim {
namespace {

std::string Take(Session& s) {
    auto r = s.TakeReply();
    return r ? r->bytes : "<none>";
}

TEST(Framing, MessagesSplitAcrossWritesAndSeveralInOneWrite) {
    Module m;
    Session s(m);
    const std::string text = "*OPC?\nDIG:DATA0:BYTE 3\nDIG:DATA0:BYTE?\n";
    // Writing one byte at a time shows that a message runs only when its line feed arrives. The
    // setter gives no reply, so three messages yield two replies.
    for (char c : text) s.Write(std::string(1, c));
    EXPECT_EQ(Take(s), "1\n");
    EXPECT_EQ(Take(s), "3\n");
    EXPECT_EQ(Take(s), "<none>");
}

TEST(Framing, LineFeedsInsideABlockAreData) {
    Module m;
    Session s(m);
    s.Write("TRAC:DEF \"T\",3\n");
    s.Write("TRAC:DATA \"T\",#13\n");
    s.Write("\n\n\nTRAC:DATA? \"T\"\n");  // two more data bytes, then the end
    // "#13" takes the line feed right after it plus the next two as its three bytes, and the third
    // line feed ends the query. Its reply is "#13", three line feeds, then the terminator.
    EXPECT_EQ(Take(s), "#13\n\n\n\n");
}

TEST(Framing, EndCompletesAMessageWithoutLineFeed) {
    Module m;
    Session s(m);
    // The true argument marks END, which ends the message just as a line feed would.
    s.Write("*OPC?", true);
    EXPECT_EQ(Take(s), "1\n");
    // A block cut short by END is reported, not waited for.
    s.Write("TRAC:DEF \"T\",9\n");
    // #299 announces 99 bytes. END after "ab" ends the message, the block is rejected with -161,
    // and the next line is read as a new message.
    s.Write("TRAC:DATA \"T\",#299ab", true);
    s.Write("SYST:ERR?\n");
    EXPECT_EQ(Take(s), "-161,\"Invalid block data\"\n");
}

TEST(Framing, DeviceClearAbandonsAnUnfinishedBlock) {
    Module m;
    Session s(m);
    // Without END, "\n*OPC?\n" is counted as block data towards the 99 bytes, so no reply appears
    // until DeviceClear resets the framing.
    s.Write("TRAC:DEF \"T\",9\nTRAC:DATA \"T\",#299ab\n*OPC?\n");
    EXPECT_FALSE(s.HasReply());  // still inside the block
    s.DeviceClear();
    s.Write("*OPC?\n");
    EXPECT_EQ(Take(s), "1\n");
}

TEST(Limits, OverlongMessageIsDiscardedWithInputBufferOverrun) {
    Module m;
    Session s(m);
    // The header plus kMaxMessageText digits exceeds the limit. The whole message is dropped with
    // -363, and the messages after it still run.
    s.Write("DIG:DATA0:BYTE " + std::string(kMaxMessageText, '1') + "\n");
    s.Write("SYST:ERR?\n*OPC?\n");
    EXPECT_EQ(Take(s), "-363,\"Input buffer overrun\"\n");
    EXPECT_EQ(Take(s), "1\n");
}

TEST(Limits, OversizedBlockHeaderDiscardsTheLine) {
    Module m;
    Session s(m);
    // Nine length digits announce 999999999 bytes. The session rejects this with -223 at once
    // instead of waiting for the data, and answers SYST:ERR? on the next line.
    s.Write("TRAC:DATA \"T\",#9999999999xyz\nSYST:ERR?\n");
    EXPECT_EQ(Take(s), "-223,\"Too much data\"\n");
}

TEST(Limits, NoInputBreaksTheParser) {
    // Every byte value in every position of a few commands: never a crash, always an answer.
    Module m;
    Session s(m);
    // The string, the block and the bit suffix give the parser several states in which a byte can
    // be corrupted.
    const std::string base = "TRAC:DATA \"AB\",#12xy;DIG:DATA0:LW64:BIT9 1";
    for (std::size_t pos = 0; pos < base.size(); ++pos) {
        // Steps of 7 try 37 byte values, from 0 to 252, at each position. END and then DeviceClear
        // leave no partial message, so *OPC? must always give "1".
        for (int b = 0; b < 256; b += 7) {
            std::string line = base;
            line[pos] = static_cast<char>(b);
            s.Write(line, true);
            s.DeviceClear();
            s.Write("*OPC?\n");
            ASSERT_EQ(Take(s), "1\n") << pos << " " << b;
        }
    }
}

TEST(Faults, NoReplySwallowsTheNextReplies) {
    Module m;
    Session s(m);
    s.Write("SIM:FAULT NOREPLY,2\n");
    s.Write("*OPC?\n*OPC?\n*IDN?\n");
    // Two replies are swallowed, so the first reply taken belongs to *IDN?, and the counter has
    // run down to 0.
    ASSERT_TRUE(s.HasReply());
    EXPECT_EQ(Take(s).substr(0, 15), "TALMERE-QUINTON");
    EXPECT_EQ(m.GetFaults().noReplyCount, 0);
}

TEST(Faults, DelayedReplyIsReadyLater) {
    Module m;
    Session s(m);
    s.Write("SIM:FAULT DEL,250\n");
    const auto before = std::chrono::steady_clock::now();
    s.Write("*OPC?\n*OPC?\n");
    ASSERT_NE(s.PeekReply(), nullptr);
    // The first reply is ready at least 250 ms after the write, while the second is ready almost
    // at once, so DEL without a count delayed a single reply.
    EXPECT_GE(s.PeekReply()->readyAt - before, std::chrono::milliseconds(250));
    s.TakeReply();
    EXPECT_LE(s.PeekReply()->readyAt - before, std::chrono::milliseconds(100));  // one only
}

TEST(Faults, QueuedErrorAfterTheNextCommand) {
    Module m;
    Session s(m);
    s.Write("SIM:FAULT ERR,-350\nSIM:FAULT?\n");
    // The fourth field of the fault status holds the armed -350. The next command, the setter,
    // queues the error, and after that the queue is empty.
    EXPECT_EQ(Take(s), "0,0,0,-350,0\n");
    s.Write("DIG:DATA0:BYTE 1\nSYST:ERR?\nSYST:ERR?\n");
    EXPECT_EQ(Take(s), "-350,\"Queue overflow\"\n");
    EXPECT_EQ(Take(s), "0,\"No error\"\n");
}

TEST(Faults, DropClosesTheConnectionAndSetFaultsWorksInProcess) {
    Module m;
    Session s(m);
    Faults f;
    f.dropConnection = true;
    // SetFaults arms the drop directly on the module. The first message marks the session dropped
    // and queues no reply, while a second session on the same module still answers.
    m.SetFaults(f);
    s.Write("*IDN?\n*OPC?\n");
    EXPECT_TRUE(s.ConnectionDropped());
    EXPECT_FALSE(s.HasReply());
    Session other(m);
    other.Write("*OPC?\n");
    EXPECT_EQ(Take(other), "1\n");
}

TEST(Faults, BadFaultCommandsAreRejected) {
    Module m;
    Session s(m);
    // Each failing SIM:FAULT queues one error. ERR? written after SYST:ERR? stays under SYST, so
    // the three errors are read in order and joined with ';'.
    s.Write("SIM:FAULT BOGUS\nSIM:FAULT ERR,0\nSIM:FAULT DEL\nSYST:ERR?;ERR?;ERR?\n");
    EXPECT_EQ(Take(s),
              "-141,\"Invalid character data\";-222,\"Data out of range\";"
              "-109,\"Missing parameter\"\n");
}

TEST(DeviceClear, DiscardsUndeliveredRepliesOnly) {
    Module m;
    Session s(m);
    s.Write("DIG:DATA0:BYTE 77\n*OPC?\n*OPC?\n");
    // SIM:DCL drops the two queued "1" replies but not the setter's effect, which reads back as
    // 77.
    s.Write("SIM:DCL\n");
    EXPECT_FALSE(s.HasReply());
    s.Write("DIG:DATA0:BYTE?\n");
    EXPECT_EQ(Take(s), "77\n");
}

TEST(Recording, CommandsAreRecordedWithBlocksSummarised) {
    Module m;
    Session s(m);
    std::vector<std::string> seen;
    // The observer receives each executed message with its reply and the fate of that reply. The
    // block's data is replaced by "[2 bytes]", and a setter has an empty reply.
    m.SetCommandObserver([&](unsigned, std::string_view msg, std::string_view reply,
                             const ReplyFate& fate) {
        const char* kinds[] = {"sent", "delayed", "swallowed", "dropped"};
        seen.push_back(
            std::string(msg) + "|" + std::string(reply) + "|" + kinds[static_cast<int>(fate.kind)] +
            (fate.delay.count() != 0 ? " " + std::to_string(fate.delay.count()) : std::string()));
    });
    s.Write("TRAC:DEF \"T\",2\nTRAC:DATA \"T\",#12\n\n\n*OPC?\n");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "TRAC:DATA \"T\",#12[2 bytes]||sent");
    EXPECT_EQ(seen[2], "*OPC?|1|sent");
    EXPECT_EQ(m.RecordedCommands().size(), 3u);
    // Each reply is reported with what became of it under the faults armed.
    s.Write("SIM:FAULT NOREP,1\n*OPC?\nSIM:FAULT DEL,40,1\n*OPC?\nSIM:FAULT DROP\n*OPC?\n");
    // The SIM:FAULT messages are recorded too, so the three *OPC? are entries 4, 6 and 8 of nine.
    // DEL,40,1 reports a 40 ms delay, and DROP reports the dropped reply.
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[4], "*OPC?|1|swallowed");
    EXPECT_EQ(seen[6], "*OPC?|1|delayed 40");
    EXPECT_EQ(seen[8], "*OPC?|1|dropped");
    m.ClearRecordedCommands();
    EXPECT_TRUE(m.RecordedCommands().empty());
}

// Four threads share one module, each through its own session on ports 0, 2, 4 and 6. The write
// and read-back in one message must agree while TRAC:CAT? reads shared state in the same message.
// Mismatches are counted per thread, so no counter is shared.
TEST(Sharing, ConcurrentSessionsNeverCorruptTheModule) {
    Module m;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Session s(m);
            // Each thread owns its port pair; one message writes and reads it back at once.
            const std::string port = std::to_string(2 * t);
            for (int i = 0; i < kRounds; ++i) {
                // i & 0x7FFF keeps the value below 32768, so the WORD read-back shows it as
                // written. The part of the reply before ';' is the WORD? answer.
                const std::string v = std::to_string(i & 0x7FFF);
                s.Write("DIG:DATA" + port + ":WORD " + v + ";WORD?;:TRAC:CAT?\n");
                auto r = s.TakeReply();
                if (!r || r->bytes.substr(0, r->bytes.find(';')) != v) ++mismatches[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0);
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

TEST(Limits, SeveralBlocksCannotGrowAMessageBeyondItsBound) {
    Module m;
    Session s(m);
    // "#5" announces five length digits, 65000, followed by 65000 bytes. Two such blocks in one
    // message carry 130000 data bytes and must give -223, so the bound counts the whole message,
    // not each block.
    const std::string block = "#565000" + std::string(65000, 'x');
    s.Write("TRAC:DATA \"A\"," + block + ";DATA \"B\"," + block + "\nSYST:ERR?\n");
    EXPECT_EQ(Take(s), "-223,\"Too much data\"\n");
}

}  // namespace
}  // namespace sim
