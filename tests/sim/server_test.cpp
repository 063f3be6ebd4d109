// The TCP server: clients, faults over the wire, stopping, addresses and the command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/server.h"
#include "sim/simulator_settings.h"
#include "tests/sim/loopback_client.h"

namespace sim::testing {
namespace {

// A server on a free loopback port, run on its own thread.
struct RunningServer {
    // Declared before server, which is built with a reference to it; members are initialised in
    // declaration order, so the module exists first and is destroyed last.
    Module module;
    Server server;
    // Started last, after Listen, so Run begins only on a socket that is already listening.
    std::thread thread;

    // A constructor cannot use ASSERT, so a failed Listen is only reported and the thread is
    // started anyway.
    explicit RunningServer(Server::Options options = WithFreePort()) : server(module, options) {
        std::string error;
        EXPECT_TRUE(server.Listen(error)) << error;
        thread = std::thread([this] { server.Run(); });
    }
    // Stop has to make Run return, or join would block forever.
    ~RunningServer() {
        server.Stop();
        thread.join();
    }
    // Port 0 lets the system pick a free port; the tests read the real one back from Port().
    static Server::Options WithFreePort() {
        Server::Options o;
        o.port = 0;
        return o;
    }
};

// a's message stays buffered without its line feed while b sets 9 and reads it back. a's second
// write completes "DIG:DATA1:BYTE 42;BYTE?", so each client keeps its own partial line while the
// register is shared, as b's final read shows.
TEST(Server, SeveralClientsShareTheModuleWithTheirOwnFraming) {
    RunningServer s;
    LoopbackClient a(s.server.Port()), b(s.server.Port());
    ASSERT_TRUE(a.Connected() && b.Connected());
    ASSERT_TRUE(a.Send("DIG:DATA1:BYTE 4"));  // unfinished line on a
    EXPECT_EQ(b.Ask("DIG:DATA1:BYTE 9;BYTE?"), "9");
    EXPECT_EQ(a.Ask("2;BYTE?"), "42");
    EXPECT_EQ(b.Ask("DIG:DATA1:BYTE?"), "42");
}

// The DEL,300 fault holds slow's *OPC? reply for 300 ms. quick must be answered within 250 ms, and
// slow's reply must come no earlier than 250 ms after start.
TEST(Server, DelayedReplyDoesNotHoldUpOtherClients) {
    RunningServer s;
    LoopbackClient slow(s.server.Port()), quick(s.server.Port());
    EXPECT_TRUE(slow.Send("SIM:FAULT DEL,300\n*OPC?\n"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(quick.Ask("*OPC?"), "1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(slow.ReadLine(), "1");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

// NOREP swallows the *IDN? reply, so the 200 ms wait ends in "<timeout>" and the next *OPC? is
// answered. DROP closes this connection on its next message, and a new client is then served
// normally.
TEST(Server, NoReplyTimesOutAndDropClosesTheConnection) {
    RunningServer s;
    LoopbackClient c(s.server.Port());
    EXPECT_TRUE(c.Send("SIM:FAULT NOREP\n"));
    EXPECT_EQ(c.Ask("*IDN?", 200), "<timeout>");
    EXPECT_EQ(c.Ask("*OPC?"), "1");
    EXPECT_TRUE(c.Send("SIM:FAULT DROP\n"));
    EXPECT_EQ(c.Ask("*OPC?"), "<closed>");
    LoopbackClient again(s.server.Port());
    EXPECT_EQ(again.Ask("*OPC?"), "1");
}

// With maxClients 1, TCP still accepts the second connection, but the server closes it without
// answering.
TEST(Server, ClientsBeyondTheLimitAreClosed) {
    Server::Options o = RunningServer::WithFreePort();
    o.maxClients = 1;
    RunningServer s(o);
    LoopbackClient first(s.server.Port());
    EXPECT_EQ(first.Ask("*OPC?"), "1");
    LoopbackClient second(s.server.Port());
    EXPECT_EQ(second.Ask("*OPC?"), "<closed>");
}

// Resetting the pointer runs Stop and join, after which the open client must read end of stream.
TEST(Server, StopClosesConnectedClients) {
    auto s = std::make_unique<RunningServer>();
    LoopbackClient c(s->server.Port());
    EXPECT_EQ(c.Ask("*OPC?"), "1");
    s.reset();
    EXPECT_EQ(c.ReadLine(), "<closed>");
}

TEST(Server, DelayedRepliesBeyondTheBacklogWaitUnreadInTheSocket) {
    // Declared before s, so it outlives the server thread, which runs the observer and is joined
    // only in s's destructor. It is atomic because it is counted on that thread and read on this
    // one.
    std::atomic<std::size_t> executed{0};
    RunningServer s;
    s.module.SetCommandObserver(
        [&](unsigned, std::string_view, std::string_view, const ReplyFate&) { ++executed; });
    Faults delay;
    delay.replyDelay = std::chrono::milliseconds(2000);
    // The delay count equals kMaxQueuedReplies, so exactly as many replies are held back as the
    // server may keep for one client.
    delay.delayCount = static_cast<int>(kMaxQueuedReplies);
    s.module.SetFaults(delay);
    LoopbackClient c(s.server.Port());
    constexpr int kQueries = 2000;
    std::string flood;
    for (int i = 0; i < kQueries; ++i) flood += "*OPC?\n";
    ASSERT_TRUE(c.Send(flood));
    // The first replies are held back for 2 s; meanwhile the server takes no more messages than
    // it may keep replies for.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // After 1 s the held replies still have another second to wait. The count therefore shows the
    // server stops running messages once kMaxQueuedReplies replies are waiting, and the rest stay
    // unread in the socket.
    EXPECT_LE(executed.load(), kMaxQueuedReplies);
    // All 2000 replies must then arrive, each within 10 s, and all 2000 messages must have run.
    for (int i = 0; i < kQueries; ++i) ASSERT_EQ(c.ReadLine(10000), "1") << "reply " << i;
    EXPECT_EQ(executed.load(), static_cast<std::size_t>(kQueries));
}

TEST(Server, IdleConnectionsAreClosedWhenAsked) {
    Server::Options o = RunningServer::WithFreePort();
    o.maxClients = 1;
    o.idleTimeout = std::chrono::milliseconds(300);
    RunningServer s(o);
    LoopbackClient idle(s.server.Port());
    // A reply owed for longer than the time-out is still waited for.
    EXPECT_TRUE(idle.Send("SIM:FAULT DEL,600\n*OPC?\n"));
    // The 600 ms delayed reply arrives although the client has been silent for longer than the 300
    // ms time-out; only after that is the connection closed.
    EXPECT_EQ(idle.ReadLine(5000), "1");
    EXPECT_EQ(idle.ReadLine(5000), "<closed>");
    // The one place is free again once the server has seen the session end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Without the sleep, this connection could arrive while the old session still holds the only
    // place, and it would be closed.
    LoopbackClient next(s.server.Port());
    EXPECT_EQ(next.Ask("*OPC?"), "1");
}

TEST(Server, StopIsPromptWhileAClientLeavesItsRepliesUnread) {
    auto s = std::make_unique<RunningServer>();
    LoopbackClient c(s->server.Port());
    // With a 32000-byte trace, a few unread TRAC:DATA? replies are enough to fill the socket
    // buffers.
    ASSERT_EQ(c.Ask("TRAC:DEF \"BIG\",32000;*OPC?"), "1");
    // 32000-byte replies nobody reads, until the server can send no more and stops reading.
    EXPECT_GT(c.SendUntilStuck("TRAC:DATA? \"BIG\"\n", 500), 0);
    // Stop must return within 2 s even though the server's writes to this client cannot make
    // progress.
    const auto start = std::chrono::steady_clock::now();
    s.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

// No thread runs this server, so nothing accepts. The 64 connections can complete only if the
// kernel queues them all, which needs a listen backlog of at least 64 from Listen.
TEST(Server, ABurstOfConnectionsIsNotHeldUpByTheListenBacklog) {
    Module m;
    Server server(m, RunningServer::WithFreePort());
    std::string error;
    ASSERT_TRUE(server.Listen(error)) << error;
    // Nobody accepts: every connection must fit into the listen queue.
    constexpr std::size_t kBurst = 64;
    std::vector<UniqueFd> sockets;
    std::vector<pollfd> waits;
    for (std::size_t i = 0; i < kBurst; ++i) {
        // The socket is non-blocking, so connect returns at once while the connection is still in
        // progress; its result is ignored, and completion shows up as POLLOUT.
        sockets.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(server.Port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(sockets.back().Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        waits.push_back({sockets.back().Get(), POLLOUT, 0});
    }
    std::size_t connected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Each poll rewrites revents, so connected is recounted from scratch on every pass; the loop
    // ends when all 64 are writable or after 2 s.
    while (connected < kBurst && std::chrono::steady_clock::now() < deadline) {
        ::poll(waits.data(), waits.size(), 100);
        connected = 0;
        for (const pollfd& w : waits) connected += (w.revents & POLLOUT) != 0 ? 1 : 0;
    }
    EXPECT_EQ(connected, kBurst);
}

// t5150-sim itself, its log on standard error into a pipe this test reads only when it says so.
class SimulatorWithStuckLog {
public:
    // Both pipes are close-on-exec; dup2 gives the child new stdout and stderr descriptors without
    // that flag, so only these survive execl. If exec fails, the child exits with 127. If a pipe
    // cannot be made, m_pid stays -1 and the port 0, which the test's ASSERT catches.
    SimulatorWithStuckLog() {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execl(T5150_SIM_PATH, "t5150-sim", "--port", "0", "--log", "-",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The read end of standard error is kept but not read until ReadLogUntil, so the log pipe
        // fills up.
        m_log = UniqueFd(err[0]);
        std::string line;  // "t5150-sim listening on <address>:<port>"
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // rfind takes the last colon, so an address that itself contains colons still leaves only
        // the port after it; a line without a colon leaves the port at 0.
        const std::size_t colon = line.rfind(':');
        if (colon != std::string::npos) {
            m_port = static_cast<std::uint16_t>(std::atoi(line.c_str() + colon + 1));
        }
    }
    // SIGKILL followed by waitpid leaves no zombie. After a successful Terminate, m_pid is -1 and
    // nothing is killed.
    ~SimulatorWithStuckLog() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    std::uint16_t Port() const { return m_port; }

    // Reads the log until it holds `text`, for at most 10 s.
    bool ReadLogUntil(const std::string& text) {
        // m_read keeps everything read so far across calls. Each pass polls for 100 ms and returns
        // false at the deadline, on a poll error, or at end of file or a read error.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_read.find(text) == std::string::npos) {
            pollfd p{m_log.Get(), POLLIN, 0};
            if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) return false;
            char buf[65536];
            if (p.revents != 0) {
                const ssize_t n = ::read(m_log.Get(), buf, sizeof buf);
                if (n <= 0) return false;
                m_read.append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    // Sends SIGTERM; true when the program exited with 0 within `limit`.
    bool Terminate(std::chrono::milliseconds limit) {
        ::kill(m_pid, SIGTERM);
        // Polls with WNOHANG every 10 ms until the child is reaped or the limit passes. On a
        // time-out m_pid is kept, so the destructor kills the process.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Once the child is reaped its pid may be reused, so the destructor must not signal it.
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
    UniqueFd m_log;
    std::string m_read;
};

// Asks *IDN? `count` times, 500 at a time; true when every reply came.
bool AskIdentityRepeatedly(LoopbackClient& c, int count) {
    // Sends 500 queries per write and reads all 500 replies before the next write, so count is
    // rounded up to a multiple of 500: 20000 makes 40 rounds. rfind at position 0 tests for the
    // prefix.
    std::string batch;
    for (int i = 0; i < 500; ++i) batch += "*IDN?\n";
    for (int done = 0; done < count; done += 500) {
        if (!c.Send(batch)) return false;
        for (int i = 0; i < 500; ++i) {
            if (c.ReadLine(5000).rfind("TALMERE-QUINTON,T5150,", 0) != 0) return false;
        }
    }
    return true;
}

TEST(SimulatorProgram, ALogNobodyReadsDropsLinesInsteadOfHoldingUpTheModule) {
    SimulatorWithStuckLog sim;
    // A port of 0 means the simulator did not start or did not report its address.
    ASSERT_NE(sim.Port(), 0);
    LoopbackClient c(sim.Port());
    // Some 2 MB of log: more than the pipe and the log's own queue hold.
    EXPECT_TRUE(AskIdentityRepeatedly(c, 20000));
    // The marker shows the simulator dropped log lines instead of blocking. Reading it also drains
    // the pipe, which fills again in the next round.
    EXPECT_TRUE(sim.ReadLogUntil(" log lines dropped: the log could not keep up]"));
    // The log is stuck again when the program is told to stop.
    EXPECT_TRUE(AskIdentityRepeatedly(c, 20000));
    // SIGTERM, sent while the log is stuck, must still lead to exit code 0 within 2 s.
    EXPECT_TRUE(sim.Terminate(std::chrono::milliseconds(2000)));
}

TEST(Server, NonLoopbackAddressesOnlyWhenAsked) {
    Module m;
    Server::Options o;
    o.address = "0.0.0.0";
    o.port = 0;
    Server refused(m, o);
    std::string error;
    EXPECT_FALSE(refused.Listen(error));
    EXPECT_NE(error.find("--allow-remote"), std::string::npos);
    o.address = "not-an-address";
    Server bad(m, o);
    EXPECT_FALSE(bad.Listen(error));

    EXPECT_TRUE(Server::IsLoopback("127.0.0.1"));
    EXPECT_TRUE(Server::IsLoopback("127.1.2.3"));
    EXPECT_TRUE(Server::IsLoopback("::1"));
    EXPECT_TRUE(Server::IsLoopback("localhost"));
    EXPECT_FALSE(Server::IsLoopback("10.0.0.1"));
    EXPECT_FALSE(Server::IsLoopback("::"));
}

TEST(CommandLine, OptionsAndFaults) {
    SimulatorSettings s;
    std::string error;
    ASSERT_TRUE(
        ParseSimulatorArguments({"--port", "0", "--serial", "X1", "--fault", "noreply:0", "--fault",
                                 "delay:50:3", "--log", "-", "--idle-timeout", "30"},
                                s, error))
        << error;
    // In this parse, noreply:0 is stored as a count of -1, delay:50:3 delays 3 replies by 50 ms,
    // --idle-timeout is read in seconds, and allowRemote stays off when it is not given.
    EXPECT_EQ(s.server.idleTimeout, std::chrono::seconds(30));
    EXPECT_EQ(s.server.port, 0);
    EXPECT_EQ(s.identity.serial, "X1");
    EXPECT_EQ(s.faults.noReplyCount, -1);
    EXPECT_EQ(s.faults.replyDelay, std::chrono::milliseconds(50));
    EXPECT_EQ(s.faults.delayCount, 3);
    EXPECT_EQ(s.logPath, "-");
    EXPECT_FALSE(s.server.allowRemote);

    // Rejected cases: a port above 65535, options missing their value, fault kinds with arguments
    // they do not take, an unknown option, zero clients, a negative or fractional time-out, and
    // identity strings holding a line feed, escape or DEL.
    const std::vector<std::vector<std::string>> bad = {{"--port", "65536"},
                                                       {"--port"},
                                                       {"--fault", "error:0"},
                                                       {"--fault", "drop:1"},
                                                       {"--fault", "delay"},
                                                       {"--bogus"},
                                                       {"--max-clients", "0"},
                                                       {"--idle-timeout", "-1"},
                                                       {"--idle-timeout", "1.5"},
                                                       {"--serial", "A\nB"},
                                                       {"--firmware", std::string("A\x1B[2J")},
                                                       {"--serial", "A\x7F"}};
    for (const auto& args : bad) {
        SimulatorSettings t;
        // Each case gets fresh settings, and args[0] names the failing case in the message.
        EXPECT_FALSE(ParseSimulatorArguments(args, t, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace sim::testing
