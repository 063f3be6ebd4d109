// The CLIPBOARD and PRIMARY selections: offering the program's text to other programs and
// asking the owner of a selection for its text.

#include "framework/x11/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>
#include <climits>

#include "framework/x11/x_session_state.h"

namespace {

// Text as Latin-1 (the STRING target) from UTF-8, and back: characters beyond Latin-1 become
// "?".
std::string Utf8ToLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx means 2, 1110xxxx means 3 and 11110xxx
        // means 4. Any other byte counts as one byte and becomes "?".
        size_t length = (c & 0xE0) == 0xC0   ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 1;
        unsigned code = '?';
        // Only 2-byte sequences are decoded. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        // Longer sequences, and code points above 0xFF, become "?".
        if (length == 2 && i + 1 < utf8.size()) {
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        }
        out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
        // i moves past the whole sequence, so the continuation bytes of a replaced character add
        // nothing to the output.
        i += length;
    }
    return out;
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // For example, 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p != nullptr) {
            XFree(p);
        }
    }
};

}  // namespace

void CXSession::State::OnSelectionRequest(XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    Display* dpy = display->Get();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = dpy;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    // A reply whose property is None tells the requestor that the request was refused. The reply
    // keeps None unless a branch below writes the data.
    reply.property = None;
    reply.time = request.time;
    // Old clients name no property: the target then serves as the property.
    const Atom property = request.property != None ? request.property : request.target;
    auto owned = selections.find(request.selection);
    // The text is served only if this program still holds the selection and the request is
    // addressed to the selection window. Any other request still gets a refusal reply, so the
    // requestor does not wait for an answer that never comes.
    if (owned != selections.end() && request.owner == selectionWindow->Id()) {
        const std::string& text = owned->second;
        if (request.target == targetsAtom) {
            // TARGETS lists the four targets this handler can serve: TARGETS itself, UTF8_STRING,
            // STRING and TEXT.
            const Atom targets[] = {targetsAtom, display->utf8String, XA_STRING, textAtom};
            XChangeProperty(dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            reply.property = property;
        } else if (request.target == display->utf8String || request.target == textAtom) {
            XChangeProperty(dpy, request.requestor, property, display->utf8String, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.property = property;
        } else if (request.target == XA_STRING) {
            const std::string latin1 = Utf8ToLatin1(text);
            XChangeProperty(dpy, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()),
                            static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    XEvent out{};
    out.xselection = reply;
    // With an empty event mask, the event goes to the client that created the requestor window.
    XSendEvent(dpy, request.requestor, False, NoEventMask, &out);
    // The flush sends the property change and the reply at once, rather than when Xlib's output
    // buffer is next flushed.
    XFlush(dpy);
}

bool CXSession::State::ReadTransfer(std::string& text) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // A length of LONG_MAX / 4 in 32-bit units asks for the whole property. Passing True deletes
    // the property after the read, which tells the owner that the transfer is done.
    if (XGetWindowProperty(display->Get(), selectionWindow->Id(), transferAtom, 0, LONG_MAX / 4,
                           True, AnyPropertyType, &type, &format, &count, &after,
                           &raw) != Success) {
        return false;
    }
    std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    // An INCR type means the owner sends the data in chunks, which this code does not handle, and
    // text must come in 8-bit format.
    if (type == None || type == incrAtom || format != 8 || data == nullptr) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(data.get()), count);
    // STRING is Latin-1 by definition and is converted to UTF-8. Any other 8-bit type is taken as
    // UTF-8 as it stands.
    if (type == XA_STRING) {
        text = Latin1ToUtf8(text);
    }
    return true;
}

void CXSession::OfferSelection(ClipboardKind kind, const std::string& utf8) {
    State& s = *m_state;
    Display* dpy = s.display->Get();
    const Atom selection = s.SelectionAtom(kind);
    // The timestamp of the last user event is passed, and the server ignores the request if that
    // time is older than the selection's last change. The owner is therefore read back to see
    // whether the request took effect.
    XSetSelectionOwner(dpy, selection, s.selectionWindow->Id(), s.lastTime);
    if (XGetSelectionOwner(dpy, selection) == s.selectionWindow->Id()) {
        s.selections[selection] = utf8;
    } else {
        // If the program did not get ownership, the text is not kept, so OnSelectionRequest cannot
        // serve text for a selection the program does not hold.
        s.selections.erase(selection);
    }
    XFlush(dpy);
}

std::optional<std::string> CXSession::RequestSelection(ClipboardKind kind,
                                                       std::chrono::milliseconds timeout) {
    State& s = *m_state;
    Display* dpy = s.display->Get();
    const Atom selection = s.SelectionAtom(kind);
    const ::Window owner = XGetSelectionOwner(dpy, selection);
    if (owner == None) {
        return std::nullopt;
    }
    // The program answers its own selection from the map. The wait below takes only
    // SelectionNotify events, so a SelectionRequest sent to this program would go unanswered until
    // the timeout.
    if (owner == s.selectionWindow->Id()) {
        auto own = s.selections.find(selection);
        return own == s.selections.end() ? std::nullopt : std::optional<std::string>(own->second);
    }
    using Clock = std::chrono::steady_clock;
    // Both targets share one deadline. For a 500 ms timeout, if the UTF-8 attempt takes 300 ms,
    // the Latin-1 attempt has 200 ms left.
    const Clock::time_point deadline = Clock::now() + timeout;
    // UTF-8 first; an owner that refuses it is asked for Latin-1.
    for (const Atom target : {s.display->utf8String, static_cast<Atom>(XA_STRING)}) {
        // Deleting the property first stops data left from an earlier transfer from being read as
        // this answer.
        XDeleteProperty(dpy, s.selectionWindow->Id(), s.transferAtom);
        XConvertSelection(dpy, selection, target, s.transferAtom, s.selectionWindow->Id(),
                          s.lastTime);
        XFlush(dpy);
        XEvent event;
        bool answered = false;
        while (!answered) {
            if (XCheckTypedWindowEvent(dpy, s.selectionWindow->Id(), SelectionNotify, &event)) {
                // A SelectionNotify for another selection or target is taken off the queue and
                // dropped, and the wait goes on.
                answered =
                    event.xselection.selection == selection && event.xselection.target == target;
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The cast truncates, so under a millisecond left counts as zero. The call then gives
            // up instead of calling poll with a zero timeout again and again.
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd fd{s.display->Fd(), POLLIN, 0};
            const int ready = poll(&fd, 1, static_cast<int>(left.count()));
            // A signal that interrupts poll only repeats the loop; any other poll error ends the
            // request.
            if (ready < 0 && errno != EINTR) {
                return std::nullopt;
            }
        }
        // A None property means the owner refused this target, so the loop tries the next one.
        if (event.xselection.property == None) {
            continue;
        }
        std::string text;
        if (s.ReadTransfer(text)) {
            return text;
        }
        // A refused read, such as an INCR transfer, ends the request without trying Latin-1.
        return std::nullopt;
    }
    // The owner refused both UTF-8 and Latin-1.
    return std::nullopt;
}
