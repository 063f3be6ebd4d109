#pragma once

#include "driver/visa_binding.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tqt5150 {

// One open driver session: the VISA session on the module, its resource manager, and whether
// automatic error detection is on. The entry points hold Mutex() for the whole of one call, so
// each command and its reply stay together.
class DriverSession {
public:
    DriverSession(std::shared_ptr<const VisaBinding> visa, ViSession rm, ViSession vi);
    ~DriverSession();
    DriverSession(const DriverSession&) = delete;
    DriverSession& operator=(const DriverSession&) = delete;

    std::mutex& Mutex() { return m_mutex; }
    ViSession Vi() const { return m_vi; }

    void SetErrorDetection(bool on) { m_errorDetection = on; }
    ViStatus SetTimeout(ViUInt32 milliseconds);
    ViStatus DeviceClear();

    // A message without queries. With error detection on, the status byte is read in the same
    // exchange and TQT5150_ERROR_INSTR_QUEUE returned when the module has queued errors.
    ViStatus Command(std::string_view message);
    // The longest reply taken by default: far beyond any the module gives but a trace's.
    static constexpr std::size_t kReplyLimit = 65536;

    // A message with queries; `reply` receives their replies without the line feed (and without
    // the status byte of error detection). A reply holding more than `limit` bytes of data (and
    // a few of framing), or opening with a definite-length block whose header announces more, is
    // refused unread with VI_ERROR_INV_RESPONSE and a device clear, so that the next operation
    // starts clean.
    ViStatus Query(std::string_view message, std::string& reply, std::size_t limit = kReplyLimit);
    // A query that never checks the status byte (the error queue and the status byte themselves).
    ViStatus PlainQuery(std::string_view message, std::string& reply,
                        std::size_t limit = kReplyLimit);

    // Leaves the VISA sessions open: used at process exit, when the VISA library may be gone.
    void Abandon() { m_abandoned = true; }

private:
    ViStatus Send(std::string_view message);
    ViStatus Receive(std::string& reply, std::size_t limit);
    ViStatus CheckStatusByte(std::string_view unit) const;

    std::shared_ptr<const VisaBinding> m_visa;
    const ViSession m_rm;
    const ViSession m_vi;
    bool m_errorDetection = false;
    bool m_abandoned = false;
    std::string m_readBuffer;  // kept between calls: one allocation per session, not per read
    std::mutex m_mutex;
};

}  // namespace tqt5150
