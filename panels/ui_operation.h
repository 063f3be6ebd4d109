#pragma once

#include <concepts>
#include <optional>
#include <utility>

#include "framework/user_exception.h"
#include "framework/wait_cursor.h"

// How an operation run by RunUiOperation shows the wait cursor.
enum class UiWait {
    // No wait cursor: the operation only shows stored state, or the caller holds the cursor.
    none,
    // The wait cursor is removed before a failure is reported (menu commands, the trace and
    // status panels).
    duringCall,
    // The wait cursor stays up while a failure is reported (the main panel's commands, whose
    // clean-up after the protected block also ends the wait cursor).
    throughReport,
};

// Reports the instrument's last status through the shared error report.
void ReportUiOperationFailure();

// The one way the user interface runs an instrument operation: shows the wait cursor as `wait`
// says, runs `operation`, and when it raises the instrument failure exception skips the rest of
// it and reports the instrument's last status (ReportInstrumentError). Returns whether the
// operation completed. Any other exception ends the wait cursor and reaches the caller.
template <std::invocable Operation>
bool RunUiOperation(UiWait wait, Operation&& operation) {
    std::optional<CWaitCursor> cursor;
    if (wait != UiWait::none) cursor.emplace();
    bool failed = false;
    try {
        std::forward<Operation>(operation)();
    } catch (const CUserException&) {
        failed = true;
    }
    if (!failed) return true;
    if (wait == UiWait::duringCall) cursor.reset();
    ReportUiOperationFailure();
    return false;
}
