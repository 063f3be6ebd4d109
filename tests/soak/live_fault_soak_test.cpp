// Thousands of random operations, as the panels make them, on the live instrument over the
// simulated module, with time-outs, queued module errors, dropped connections and slow replies
// injected between them. Checks that nothing crashes or hangs, that every failure carries the
// status that names its cause (the status ReportInstrumentError turns into the user's message),
// that an operation without a fault never fails for a reason other than the module's own
// refusal, and that the instrument stays usable throughout.
//
// Reproducible: the run is fixed by its seed (SFP_SOAK_SEED, default below), which every failure
// message names; SFP_SOAK_STEPS changes the length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/live/live_stack.h"
#include "tests/soak/soak_common.h"

namespace {

using namespace soak;

constexpr int kErrorQueueBound = 32;  // the module's queue is shorter; more means it never ends

// The statuses a failure under each fault may carry.
bool StatusFits(EFault fault, int status) {
    switch (fault) {
        // An operation the driver refuses before sending anything never meets the fault.
        case EFault::timeOut:
            return status == kStatusTimeout || DriverRefused(status);
        case EFault::queuedError:
            return status == kStatusErrorsQueued || DriverRefused(status);
        case EFault::drop:
            return status == kStatusConnectionLost || status == kStatusTimeout ||
                   DriverRefused(status);
        case EFault::none:
        case EFault::slowReply:
            // The module refused what was asked (an out-of-range value, a trace it lacks), or
            // the driver did before sending it.
            return status == kStatusErrorsQueued || DriverRefused(status);
    }
    return false;
}

class CSoak {
public:
    CSoak(CLiveStack& stack, CLiveInstrument& live, unsigned long seed)
        : m_stack(stack), m_live(live), m_random(seed), m_seed(seed) {}

    // One random step: maybe arm a fault, run one operation, check the outcome.
    void Step(int index) {
        m_index = index;
        const EFault fault = ArmFault();
        const Operation& op = m_operations[Pick(m_operations.size())];
        m_lastOperation = op.name;
        const auto start = std::chrono::steady_clock::now();
        bool failed = false;
        try {
            op.run();
        } catch (const CUserException&) {
            failed = true;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(2)) << Where() << ": took too long";
        EXPECT_EQ(m_live.IsBusy(), 0) << Where() << ": busy flag left set";

        Remember(fault, failed);
        if (failed) {
            ++m_failures;
            const int status = m_live.GetLastStatus();
            EXPECT_LT(status, 0) << Where() << ": failure with a success status";
            if (status == kStatusInvalidResponse && std::string(op.name) == "FetchTrace") {
                // The module's trace has another size than the program's: the driver refuses
                // the block. Anything else answered wrongly would be a fault.
                const std::string size =
                    m_stack.Send(std::string("TRAC:DEF? \"") + m_live.traceName + "\"", true);
                EXPECT_NE(std::atoi(size.c_str()), m_live.traceSize)
                    << Where() << ": block refused although the sizes agree";
            } else {
                EXPECT_TRUE(StatusFits(fault, status))
                    << Where() << ": fault " << FaultName(fault) << " gave status 0x" << std::hex
                    << static_cast<unsigned>(status) << std::dec << "; recent steps: " << m_history;
            }
            m_seenStatuses.insert(status);
        }
        // An armed fault that the operation did not reach (it needed no module traffic) is
        // cleared, so that it cannot hit a later operation unexpectedly.
        if (fault != EFault::none) m_stack.Send("SIM:FAULt NONE");
        // A command whose reply was lost may still have queued its own module error (a
        // time-out hides it); the error report reads the queue after every failure.
        Drain();
        if (index % 64 == 63) CheckUsable();
    }

    // Reads the error queue until it is empty, as the error report does, within a bound.
    void Drain() {
        for (int i = 0; i < kErrorQueueBound; ++i) {
            int code = 0;
            std::string message;
            try {
                m_live.ErrorQuery(code, message);
            } catch (const CUserException&) {
                ADD_FAILURE() << Where() << ": the error query failed, status 0x" << std::hex
                              << static_cast<unsigned>(m_live.GetLastStatus());
                return;
            }
            if (code == 0) return;
            EXPECT_FALSE(message.empty())
                << Where() << ": module error " << code << " without text";
        }
        ADD_FAILURE() << Where() << ": the error queue never emptied";
    }

    // With no fault armed, a setting written reads back from the module.
    void CheckUsable() {
        const short polarity = static_cast<short>(Pick(2));
        try {
            m_live.SetDataPolarity(polarity);
            EXPECT_EQ(m_live.GetDataPolarity(1), polarity) << Where();
            std::string result;
            m_live.SelfTest(result);
            EXPECT_EQ(result.rfind("0, ", 0), 0u) << Where() << ": self-test said " << result;
        } catch (const CUserException&) {
            ADD_FAILURE() << Where() << ": not usable, status 0x" << std::hex
                          << static_cast<unsigned>(m_live.GetLastStatus()) << std::dec
                          << "; module errors: " << QueuedErrors()
                          << "; recent steps: " << m_history;
        }
    }

    // The module errors still queued, as text, for failure messages (empties the queue).
    std::string QueuedErrors() {
        std::string out;
        for (int i = 0; i < kErrorQueueBound; ++i) {
            int code = 0;
            std::string message;
            try {
                m_live.ErrorQuery(code, message);
            } catch (const CUserException&) {
                return out + "(error query failed)";
            }
            if (code == 0) break;
            out += std::to_string(code) + " " + message + "; ";
        }
        return out;
    }

    int Failures() const { return m_failures; }
    const std::set<int>& SeenStatuses() const { return m_seenStatuses; }
    const std::vector<int>& FaultsArmed() const { return m_faultsArmed; }

private:
    struct Operation {
        const char* name;
        std::function<void()> run;
    };

    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }

    std::string Where() const {
        std::ostringstream s;
        s << "seed " << m_seed << ", step " << m_index << " (" << m_lastOperation << ")";
        return s.str();
    }

    // The last few steps, for failure messages.
    void Remember(EFault fault, bool failed) {
        std::ostringstream s;
        s << "[" << m_index << " " << m_lastOperation << " port " << m_live.currentPort << " width "
          << m_live.CurrentGroupLength() << ", fault " << FaultName(fault);
        if (failed) s << ", failed 0x" << std::hex << static_cast<unsigned>(m_live.GetLastStatus());
        s << "] ";
        m_history += s.str();
        if (m_history.size() > 600) m_history.erase(0, m_history.size() - 600);
    }

    EFault ArmFault() {
        const int roll = Between(0, 99);
        EFault fault = EFault::none;
        if (roll < 8) {
            fault = EFault::timeOut;
            m_stack.Send("SIM:FAULt NOREPly,1");
        } else if (roll < 14) {
            fault = EFault::queuedError;
            // A command the module refuses: its error is queued at once.
            m_stack.Send(Pick(2) == 0 ? "DIG:DATA99:BYTE 1" : "DIG:DATA0:BYTE 999");
        } else if (roll < 17) {
            fault = EFault::drop;
            m_stack.Send("SIM:FAULt DROP");
        } else if (roll < 20) {
            fault = EFault::slowReply;
            m_stack.Send("SIM:FAULt DELay,3,1");
        }
        m_faultsArmed[static_cast<int>(fault)]++;
        return fault;
    }

    // The widths the main panel's width list offers at a port to model 5150: one byte
    // anywhere, two at even ports, four at ports 0, 4 and 8.
    static int WidthsOffered(int port) {
        if (port % 4 == 0) return 3;
        return port % 2 == 0 ? 2 : 1;
    }

    // Where the panels point the instrument before an operation: a port, its group's bit,
    // sometimes another of the widths offered there.
    void Aim() {
        static constexpr short kWidths[] = {1, 2, 4};
        m_live.currentPort = static_cast<short>(Between(0, kPortCount - 1));
        if (Pick(8) == 0) {
            m_live.width[m_live.currentPort] =
                kWidths[Pick(static_cast<std::size_t>(WidthsOffered(m_live.currentPort)))];
        }
        const int group = std::max(1, m_live.CurrentGroupLength());
        m_live.currentBit = static_cast<short>(Between(0, 8 * group - 1));
    }

    std::string RandomData() {
        static const char* const kTexts[] = {
            "0x12", "255",         "0x0102 0x03040506",
            "-1",   "abc",         "",
            "0x",   "99999999999", "0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF"};
        return kTexts[Pick(sizeof kTexts / sizeof kTexts[0])];
    }

    std::string RandomTraceName() {
        static const char* const kNames[] = {"T1", "RAMP", "WALK", "&RAMP", "", "A_VERY_LONG_NAME",
                                             "T2"};
        return kNames[Pick(sizeof kNames / sizeof kNames[0])];
    }

    CLiveStack& m_stack;
    CLiveInstrument& m_live;
    std::mt19937 m_random;
    unsigned long m_seed;
    int m_index = 0;
    const char* m_lastOperation = "";
    int m_failures = 0;
    std::set<int> m_seenStatuses;
    std::vector<int> m_faultsArmed = std::vector<int>(5, 0);
    std::string m_text;
    std::string m_history;

    // One operation a line: the table reads as the list of what the soak exercises.
    // clang-format off
    const std::vector<Operation> m_operations{
        {"ReadPortData", [this] { Aim(); m_live.ReadPortData(m_text); }},
        {"WritePortData", [this] { Aim(); m_live.WritePortData(RandomData()); }},
        {"GetPortDataText", [this] { Aim(); m_live.GetPortDataText(m_text, 1); }},
        {"MonitorPortData", [this] { Aim(); m_live.MonitorPortData(m_text, 1); }},
        {"MonitorBit", [this] { Aim(); m_live.MonitorBit(m_text, 1); }},
        {"MeasureBit", [this] { Aim(); (void)m_live.MeasureBit(); }},
        {"GetBit", [this] { Aim(); (void)m_live.GetBit(1); }},
        {"SetBit", [this] { Aim(); m_live.SetBit(Between(0, 1)); }},
        {"GetPortDirection", [this] { Aim(); (void)m_live.GetPortDirection(1); }},
        {"SetDataPolarity", [this] { Aim(); m_live.SetDataPolarity(static_cast<short>(Between(0, 1))); }},
        {"GetDataPolarity", [this] { Aim(); (void)m_live.GetDataPolarity(1); }},
        {"SetFlagPolarity", [this] { Aim(); m_live.SetFlagPolarity(static_cast<short>(Between(0, 1))); }},
        {"GetFlagPolarity", [this] { Aim(); (void)m_live.GetFlagPolarity(1); }},
        {"SetControlPolarity", [this] { Aim(); m_live.SetControlPolarity(static_cast<short>(Between(0, 1))); }},
        {"GetControlPolarity", [this] { Aim(); (void)m_live.GetControlPolarity(1); }},
        {"SetControlLine", [this] { Aim(); m_live.SetControlLine(static_cast<short>(Between(0, 1))); }},
        {"GetControlLine", [this] { Aim(); (void)m_live.GetControlLine(1); }},
        {"MeasureFlag", [this] { Aim(); (void)m_live.MeasureFlag(); }},
        {"SetHandshake", [this] { Aim(); m_live.SetHandshake(static_cast<short>(Between(0, 5))); }},
        {"GetHandshake", [this] { Aim(); (void)m_live.GetHandshake(1); }},
        {"SetHandshakeDelay", [this] {
             static const double kDelays[] = {0.0, 2e-6, 1.5e-3, 0.25, 1e9, -1.0};
             Aim();
             m_live.SetHandshakeDelay(kDelays[Pick(6)]);
         }},
        {"GetHandshakeDelay", [this] { Aim(); (void)m_live.GetHandshakeDelay(1); }},
        {"SetTraceName", [this] { m_live.SetTraceName(RandomTraceName()); }},
        {"SetTraceSize", [this] { m_live.SetTraceSize(Between(-5, 33000)); }},
        {"GetTraceSize", [this] { (void)m_live.GetTraceSize(1); }},
        {"SendTrace", [this] { m_live.SendTrace(); }},
        {"FetchTrace", [this] { m_live.FetchTrace(); }},
        {"TransferTrace", [this] { Aim(); m_live.TransferTrace(); }},
        {"DeleteTrace", [this] { m_live.DeleteTrace(); }},
        {"DeleteAllTraces", [this] { if (Pick(4) == 0) m_live.DeleteAllTraces(); }},
        {"GetTraceCatalog", [this] { (void)m_live.GetTraceCatalog(m_text); }},
        {"ReadStatusByte", [this] { (void)m_live.ReadStatusByte(); }},
        {"QueryOperationComplete", [this] { (void)m_live.QueryOperationComplete(); }},
        {"SelfTest", [this] { m_live.SelfTest(m_text); }},
        {"DeviceClear", [this] { m_live.DeviceClear(); }},
        {"Reset", [this] { if (Pick(8) == 0) m_live.Reset(); }},
    };
    // clang-format on
};

TEST(LiveFaultSoak, RandomOperationsWithInjectedFaultsKeepTheInstrumentUsable) {
    CLiveStack stack;
    ASSERT_TRUE(stack.ok);
    CLiveInstrument& live = stack.MakeInstrument();
    const unsigned long seed = EnvNumber("SFP_SOAK_SEED", 5150);
    const int steps = static_cast<int>(EnvNumber("SFP_SOAK_STEPS", 10000));

    CSoak soak(stack, live, seed);
    for (int i = 0; i < steps && !HasFailure(); ++i) soak.Step(i);

    // Afterwards: no fault left, the instrument answers as after start-up.
    stack.Send("SIM:FAULt NONE");
    soak.Drain();
    EXPECT_NO_THROW(live.Reset()) << "seed " << seed;
    soak.CheckUsable();
    std::string text;
    live.currentPort = 0;
    EXPECT_NO_THROW(live.ReadPortData(text));

    // Every kind of fault was injected and met.
    for (int kind = 1; kind < 5; ++kind) {
        EXPECT_GT(soak.FaultsArmed()[static_cast<std::size_t>(kind)], 0)
            << FaultName(static_cast<EFault>(kind));
    }
    EXPECT_TRUE(soak.SeenStatuses().count(kStatusTimeout)) << "no operation timed out";
    EXPECT_TRUE(soak.SeenStatuses().count(kStatusErrorsQueued)) << "no queued error was met";
    EXPECT_GT(soak.Failures(), steps / 50);
    // The only boxes the instrument shows itself are its own fixed texts.
    const std::set<std::string> known{kMsgTimeOut,
                                      kMsgOutOfCatalogSpace,
                                      kMsgCautionSizeMismatch,
                                      kMsgCautionCannotAgree,
                                      kMsgErrorsMayOccur,
                                      kMsgCannotSendInternal,
                                      kMsgCannotGetInternal,
                                      kMsgSetTraceNameFirst,
                                      kMsgInsufficientMemory};
    for (const std::string& message : stack.host.messages) {
        EXPECT_TRUE(known.count(message)) << "unexpected message box: " << message;
    }
}

}  // namespace
