// The TCP server: clients, faults over the wire, stopping, addresses and the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "sim/server.h"
#include "sim/simulator_settings.h"
#include "tests/sim/loopback_client.h"

namespace sim::testing {
namespace {

// A server on a free loopback port, run on its own thread.
struct RunningServer {
    Module module;
    Server server;
    std::thread thread;

    explicit RunningServer(Server::Options options = WithFreePort()) : server(module, options) {
        std::string error;
        EXPECT_TRUE(server.Listen(error)) << error;
        thread = std::thread([this] { server.Run(); });
    }
    ~RunningServer() {
        server.Stop();
        thread.join();
    }
    static Server::Options WithFreePort() {
        Server::Options o;
        o.port = 0;
        return o;
    }
};

TEST(Server, SeveralClientsShareTheModuleWithTheirOwnFraming) {
    RunningServer s;
    LoopbackClient a(s.server.Port()), b(s.server.Port());
    ASSERT_TRUE(a.Connected() && b.Connected());
    ASSERT_TRUE(a.Send("DIG:DATA1:BYTE 4"));  // unfinished line on a
    EXPECT_EQ(b.Ask("DIG:DATA1:BYTE 9;BYTE?"), "9");
    EXPECT_EQ(a.Ask("2;BYTE?"), "42");
    EXPECT_EQ(b.Ask("DIG:DATA1:BYTE?"), "42");
}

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

TEST(Server, ClientsBeyondTheLimitAreClosed) {
    Server::Options o = RunningServer::WithFreePort();
    o.maxClients = 1;
    RunningServer s(o);
    LoopbackClient first(s.server.Port());
    EXPECT_EQ(first.Ask("*OPC?"), "1");
    LoopbackClient second(s.server.Port());
    EXPECT_EQ(second.Ask("*OPC?"), "<closed>");
}

TEST(Server, StopClosesConnectedClients) {
    auto s = std::make_unique<RunningServer>();
    LoopbackClient c(s->server.Port());
    EXPECT_EQ(c.Ask("*OPC?"), "1");
    s.reset();
    EXPECT_EQ(c.ReadLine(), "<closed>");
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
    ASSERT_TRUE(ParseSimulatorArguments({"--port", "0", "--serial", "X1", "--fault", "noreply:0",
                                         "--fault", "delay:50:3", "--log", "-"},
                                        s, error))
        << error;
    EXPECT_EQ(s.server.port, 0);
    EXPECT_EQ(s.identity.serial, "X1");
    EXPECT_EQ(s.faults.noReplyCount, -1);
    EXPECT_EQ(s.faults.replyDelay, std::chrono::milliseconds(50));
    EXPECT_EQ(s.faults.delayCount, 3);
    EXPECT_EQ(s.logPath, "-");
    EXPECT_FALSE(s.server.allowRemote);

    const std::vector<std::vector<std::string>> bad = {
        {"--port", "65536"}, {"--port"},           {"--fault", "error:0"},
        {"--fault", "drop:1"}, {"--fault", "delay"}, {"--bogus"},
        {"--max-clients", "0"}};
    for (const auto& args : bad) {
        SimulatorSettings t;
        EXPECT_FALSE(ParseSimulatorArguments(args, t, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace sim::testing
