/*
 * Turns an instrument status into what the user sees. ReportInstrumentError picks a message by
 * status and, for every status but busy, first clears the device through ClearQuietly, so a
 * failing clear cannot stop the message. For queued errors it reads the instrument's error queue
 * entry by entry and shows each entry through FormatInstrumentError. DrainErrorQueue reads the
 * same queue without showing anything. Both loops stop at the first zero code or after
 * kMaxErrorQueueEntries reads.
 */
#include "app/error_report.h"

#include <string>

#include "framework/message_box.h"
#include "framework/text_format.h"
#include "framework/user_exception.h"
#include "framework/win_app.h"
#include "resources/resource_ids.h"

namespace {

constexpr std::size_t kInstrumentErrorBuffer = 300;
constexpr std::size_t kErrorMessageBuffer = 260;

// Device clear before a report; its own failure must not hide the report.
void ClearQuietly(CInstrument& instrument) {
    try {
        instrument.DeviceClear();
    } catch (const CUserException&) {
    }
}

}  // namespace

std::string FormatInstrumentError(int code, const std::string& message) {
    // The message is cut before formatting: a 400-character message keeps only its first 259
    // characters.
    std::string text = message.substr(0, kErrorMessageBuffer - 1);
    std::string formatted = FormatText(AfxLoadString(IDS_INSTRUMENT_ERROR).c_str(),
                                       static_cast<long>(code), text.c_str());
    // The code and the template text are added after the first cut, so the formatted text can
    // still run past 299 characters and lose its tail here.
    if (formatted.size() > kInstrumentErrorBuffer - 1) formatted.resize(kInstrumentErrorBuffer - 1);
    return formatted;
}

void ReportInstrumentError(CInstrument& instrument, int status) {
    switch (status) {
        case kStatusBusy:
            AfxMessageBox(IDS_BUSY, MB_OK);
            return;
        case kStatusErrorsQueued: {
            ClearQuietly(instrument);
            for (int entry = 0; entry < kMaxErrorQueueEntries; ++entry) {
                int code = 0;
                std::string message;
                try {
                    instrument.ErrorQuery(code, message);
                } catch (const CUserException&) {
                    // A failed query ends the whole report silently; boxes already shown stay
                    // shown.
                    return;
                }
                if (code == 0) return;
                const std::string text = FormatInstrumentError(code, message);
                AfxMessageBeep();
                AfxMessageBox(text, MB_OK);
            }
            return;
        }
        case kStatusSystemError:
            ClearQuietly(instrument);
            AfxMessageBox(IDS_SYSTEM_ERROR, MB_OK);
            return;
        case kStatusTimeout:
            ClearQuietly(instrument);
            AfxMessageBox(IDS_TIME_OUT, MB_OK);
            return;
        default:
            ClearQuietly(instrument);
            AfxMessageBox(IDS_API_FAILURE, MB_OK);
            return;
    }
}

void DrainErrorQueue(CInstrument& instrument) {
    // Starts non-zero only so that the loop condition lets the first query run.
    int code = 1;
    for (int entry = 0; code != 0 && entry < kMaxErrorQueueEntries; ++entry) {
        std::string message;
        instrument.ErrorQuery(code, message);
    }
}
