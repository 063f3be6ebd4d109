#pragma once

#include "instrument/instrument.h"

// The one way instrument failures reach the user. By status:
//   busy (0xBFFC0008)          message 29, nothing else;
//   errors queued (0xBFFC0D07) device clear, then one beep and one message box per entry of
//                              the instrument's error queue, in queue order, until it reports 0;
//   system error (0xBFFF0000)  device clear, message 4;
//   time-out (0xBFFF0015)      device clear, message 8;
//   anything else              device clear, message 10.
// A failure of the device clear or of an error query while reporting ends the report quietly:
// the report itself never raises.
void ReportInstrumentError(CInstrument& instrument, int status);

// Reads the instrument's error queue until it reports 0, discarding the messages. A failure
// of the error query reaches the caller.
void DrainErrorQueue(CInstrument& instrument);

// At most this many queue entries are read by one report or drain, so that a module whose
// queue never empties cannot hold the program in an endless series of message boxes.
inline constexpr int kMaxErrorQueueEntries = 100;

// Message 9 for one queued error, cut to the 299 characters of its 300-character buffer.
std::string FormatInstrumentError(int code, const std::string& message);
