/*
 * Adapts the framework's presenter calls to an X session and turns X input back into framework
 * events, converting between logical and device pixels with the UI scale. Open connects and
 * resolves the scale from the environment and the session's Xft DPI, then builds the presenter. A
 * map from native window id to Native records the CWnd behind each X window, whether it is a
 * popup, and its last reported position: CreateNativeWindow fills it, DestroyNativeWindow empties
 * it, and Deliver reads and updates it. PumpEvents handles at most one input per call and then
 * reaps finished help viewers, so that failures are reported by message box.
 */
#include "framework/x11/x11_presenter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/bitmap.h"
#include "framework/message_box.h"
#include "framework/text_format.h"
#include "framework/ui_scale.h"
#include "framework/win_app.h"
#include "framework/x11/x_session.h"

namespace fs = std::filesystem;

namespace {

// The program's own path comes from the /proc/self/exe link. When that link cannot be read, the
// plain relative "help" is used, which is resolved against the current directory.
std::string DefaultHelpDirectory() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("help") : (program.parent_path() / "help").string();
}

// Each kind maps to one input type, and Repaint becomes Expose. The return after the switch is
// reached only for a value outside the enum.
InputType TypeOf(NativeInput::Kind kind) {
    switch (kind) {
        case NativeInput::Kind::MouseDown:
            return InputType::MouseDown;
        case NativeInput::Kind::MouseUp:
            return InputType::MouseUp;
        case NativeInput::Kind::MouseDoubleClick:
            return InputType::MouseDoubleClick;
        case NativeInput::Kind::MouseMove:
            return InputType::MouseMove;
        case NativeInput::Kind::KeyDown:
            return InputType::KeyDown;
        case NativeInput::Kind::KeyUp:
            return InputType::KeyUp;
        case NativeInput::Kind::Char:
            return InputType::Char;
        case NativeInput::Kind::Close:
            return InputType::Close;
        case NativeInput::Kind::Moved:
            return InputType::Moved;
        case NativeInput::Kind::Repaint:
            return InputType::Expose;
        case NativeInput::Kind::ModifiersChanged:
            return InputType::ModifiersChanged;
        case NativeInput::Kind::Resized:
            return InputType::Resized;
        case NativeInput::Kind::Wheel:
            return InputType::MouseWheel;
        case NativeInput::Kind::Deactivated:
            return InputType::Deactivated;
    }
    return InputType::ModifiersChanged;
}

}  // namespace

// A scale warning goes to stderr under the program's short name, and the presenter is still
// created with the resolved scale.
std::unique_ptr<CX11Presenter> CX11Presenter::Open(const std::string& displayName,
                                                   std::string& error) {
    std::unique_ptr<CXSession> session = CXSession::Open(displayName, error);
    if (!session) {
        return nullptr;
    }
    std::string warning;
    const double scale = ResolveUiScale(UiScaleSourcesFromEnvironment(session->XftDpi()), &warning);
    if (!warning.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, warning.c_str());
    }
    return std::make_unique<CX11Presenter>(std::move(session), scale);
}

void CX11Presenter::SetWindowClass(const std::string& windowClass) {
    m_session->SetWindowClass(windowClass);
}

CX11Presenter::CX11Presenter(std::unique_ptr<CXSession> session, double scale)
    : m_session(std::move(session)), m_scale(scale), m_helpDirectory(DefaultHelpDirectory()) {}

// The window's place in device pixels: its size is the framework surface's; a position the
// window reported itself goes back as it was reported.
CRect CX11Presenter::ToDeviceBounds(NativeWindowId id, const CRect& logical) const {
    // Converting device to logical and back need not give the same pixel at a non-integer scale.
    // So when the framework asks for exactly the logical top-left that the last Moved event
    // produced, the device point that X reported is reused, and the window does not creep.
    CPoint at(ToDevice(logical.left, m_scale), ToDevice(logical.top, m_scale));
    if (auto it = m_windows.find(id);
        it != m_windows.end() && it->second.moved && it->second.movedLogical == logical.TopLeft()) {
        at = it->second.movedDevice;
    }
    return {at, CSize(ToDevice(logical.Width(), m_scale), ToDevice(logical.Height(), m_scale))};
}

CX11Presenter::~CX11Presenter() = default;

NativeWindowId CX11Presenter::CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec) {
    // Any role not listed here becomes a Tool window.
    const auto kind = spec.role == WindowRole::Frame     ? CXSession::WindowKind::Frame
                      : spec.role == WindowRole::Modal   ? CXSession::WindowKind::Dialog
                      : spec.role == WindowRole::Sizable ? CXSession::WindowKind::Sizable
                      : spec.role == WindowRole::Popup   ? CXSession::WindowKind::Popup
                                                         : CXSession::WindowKind::Tool;
    // Id 0 is passed because the window has no map entry yet, so no moved position can apply.
    const NativeWindowId id =
        m_session->CreateWindow(spec.title, ToDeviceBounds(0, spec.screenRect), kind, spec.owner);
    Native& native = m_windows[id];
    native.window = &window;
    native.popup = spec.role == WindowRole::Popup;
    return id;
}

void CX11Presenter::DestroyNativeWindow(NativeWindowId id) {
    // The entry is erased first, so any input that still arrives for this id is dropped by Deliver
    // instead of reaching the CWnd.
    m_windows.erase(id);
    m_session->DestroyWindow(id);
}

void CX11Presenter::SetNativeTitle(NativeWindowId id, const std::string& title) {
    m_session->SetTitle(id, title);
}

void CX11Presenter::SetNativeBounds(NativeWindowId id, const CRect& screenRect) {
    m_session->SetBounds(id, ToDeviceBounds(id, screenRect));
}

void CX11Presenter::ShowNativeWindow(NativeWindowId id, bool show) {
    m_session->Show(id, show);
}

void CX11Presenter::RaiseNativeWindow(NativeWindowId id) {
    m_session->Raise(id);
}

void CX11Presenter::Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty) {
    m_session->Present(id, surface, ToDeviceCover(dirty, m_scale));
}

void CX11Presenter::SetCursor(CursorShape shape) {
    // Every shape other than Wait turns the wait cursor off.
    m_session->SetWaitCursor(shape == CursorShape::Wait);
}

void CX11Presenter::Beep() {
    m_session->Beep();
}

// The desktop size is reported in logical pixels, so it matches the framework's rectangles.
CSize CX11Presenter::GetDesktopSize() const {
    const CSize device = m_session->DesktopSize();
    return {ToLogical(device.cx, m_scale), ToLogical(device.cy, m_scale)};
}

std::string CX11Presenter::ResolveHelpFile(const std::string& helpFile) const {
    std::error_code ec;
    // Errors from the filesystem calls are left in ec and count as "not a file", so the search
    // moves on to the next candidate.
    if (!helpFile.empty() && fs::is_regular_file(helpFile, ec)) {
        return fs::absolute(helpFile, ec).string();
    }
    const fs::path directory(m_helpDirectory);
    if (!helpFile.empty()) {
        // Only the last part of the requested name is used inside the help folder: "sub/page.html"
        // is looked up as help/page.html.
        const fs::path page = directory / fs::path(helpFile).filename();
        if (fs::is_regular_file(page, ec)) {
            return fs::absolute(page, ec).string();
        }
    }
    const fs::path index = directory / "index.html";
    if (fs::is_regular_file(index, ec)) {
        return fs::absolute(index, ec).string();
    }
    return {};
}

void CX11Presenter::RequestHelp(const std::string& helpFile) {
    const std::string file = ResolveHelpFile(helpFile);
    if (file.empty()) {
        // The message names index.html even when a particular page was requested, because the
        // index is the last fallback.
        AfxMessageBox("Cannot find the help content: " +
                      (fs::path(m_helpDirectory) / "index.html").string() + " is missing.");
        return;
    }
    std::string error;
    if (!m_help.Start(file, error)) {
        // A viewer that cannot start gets the same message as one that Poll later finds failed
        // early.
        ReportHelpFailure(file);
    }
}

void CX11Presenter::ReportHelpFailure(const std::string& file) {
    AfxMessageBox(FormatText("No help viewer could be started for %s.", file.c_str()));
}

void CX11Presenter::OfferText(ClipboardKind kind, const std::string& utf8) {
    m_session->OfferSelection(kind, utf8);
}

std::optional<std::string> CX11Presenter::RequestText(ClipboardKind kind) {
    return m_session->RequestSelection(kind, kSelectionTimeout);
}

// Each usable bitmap becomes one icon of 32-bit ARGB pixels. Null bitmaps, empty bitmaps and
// formats other than ARGB32 and RGB24 are skipped, and the rest are passed to the session even
// when none remain.
void CX11Presenter::SetNativeIcons(NativeWindowId id, const std::vector<const CBitmap*>& icons) {
    std::vector<CXSession::Icon> converted;
    for (const CBitmap* bitmap : icons) {
        if (bitmap == nullptr || bitmap->IsNull()) {
            continue;
        }
        cairo_surface_t* surface = bitmap->Surface();
        // The flush makes sure pending drawing has reached the pixel data before it is read.
        cairo_surface_flush(surface);
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
            continue;
        }
        CXSession::Icon icon;
        icon.width = cairo_image_surface_get_width(surface);
        icon.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < icon.height; ++y) {
            // Rows are addressed by stride, not width times four, because cairo may pad each row.
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < icon.width; ++x) {
                std::uint32_t pixel = row[x];
                if (format == CAIRO_FORMAT_RGB24) {
                    // RGB24 leaves the top byte undefined, so it is forced to fully opaque.
                    pixel |= 0xFF000000u;
                } else if (const std::uint32_t a = pixel >> 24; a != 0 && a != 0xFF) {
                    // Cairo keeps colours premultiplied by alpha; the icon property does not.
                    auto channel = [&](int shift) {
                        // Divides out the alpha with rounding. With a = 128 and a stored channel
                        // of 64, (64*255 + 64) / 128 gives 128. Alpha 0 and alpha 255 skip this
                        // step: the first would divide by zero, and the second needs no change.
                        return (((pixel >> shift) & 0xFFu) * 255u + a / 2) / a;
                    };
                    pixel = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
                }
                icon.argb.push_back(pixel);
            }
        }
        converted.push_back(std::move(icon));
    }
    m_session->SetIcons(id, converted);
}

bool CX11Presenter::PumpEvents(bool wait) {
    bool disconnected = false;
    std::optional<std::chrono::milliseconds> timeout;
    if (wait && m_timerDue) {
        // The wait is clamped at zero, so an overdue timer makes the wait return at once instead
        // of going negative.
        timeout = std::max(std::chrono::milliseconds(0), *m_timerDue - Now());
    }
    // A help viewer still running is looked at now and then, so that one that fails is
    // reported without any input arriving.
    if (wait && m_help.HasRunning()) {
        // A running viewer caps the wait at the poll interval: with a timer due in 750 ms, the
        // wait is 200 ms. Without wait, the timeout stays empty.
        timeout = std::min(timeout.value_or(kHelpPollInterval), kHelpPollInterval);
    }
    if (std::optional<NativeInput> input = m_session->NextInput(wait, disconnected, timeout)) {
        Deliver(*input);
    }
    // Help viewers are polled after the input is delivered, but not once the display is gone. The
    // report callback may open a message box, which runs a nested loop through this method.
    if (!disconnected && m_help.HasRunning()) {
        m_help.Poll([this](const std::string& file) { ReportHelpFailure(file); });
    }
    return !disconnected;
}

// Input for a window that has no entry, for example one that has just been destroyed, is dropped.
void CX11Presenter::Deliver(const NativeInput& input) {
    auto it = m_windows.find(input.window);
    CWinApp* app = AfxGetApp();
    if (it == m_windows.end() || app == nullptr) {
        return;
    }
    InputEvent event;
    event.type = TypeOf(input.kind);
    event.point = CPoint(ToLogical(input.point.x, m_scale), ToLogical(input.point.y, m_scale));
    // The position is stored for ToDeviceBounds in both forms, so a later SetNativeBounds to the
    // same logical point puts the window back exactly where X had it.
    if (event.type == InputType::Moved) {
        it->second.moved = true;
        it->second.movedDevice = input.point;
        it->second.movedLogical = event.point;
    }
    // The right button takes precedence over the middle one, and anything else counts as left. The
    // field is filled for every event, key events included.
    event.button = input.rightButton    ? MouseButton::Right
                   : input.middleButton ? MouseButton::Middle
                                        : MouseButton::Left;
    event.key = input.key;
    event.ch = input.ch;
    event.hasModifiers = true;
    event.modifiers = input.modifiers;
    // A user's new size of a sizable window, like every size, is logical for the framework.
    event.size = CSize(ToLogical(input.size.cx, m_scale), ToLogical(input.size.cy, m_scale));
    event.wheelSteps = input.wheelSteps;
    // Popup windows go to the popup dispatcher, and every other window to the normal one.
    if (it->second.popup) {
        app->DispatchPopupInput(*it->second.window, event);
    } else {
        app->DispatchInput(*it->second.window, event);
    }
}
