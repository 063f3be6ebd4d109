#include "framework/x11/x11_presenter.h"

#include <filesystem>
#include <system_error>

#include "framework/message_box.h"
#include "framework/win_app.h"
#include "framework/x11/x_session.h"

namespace fs = std::filesystem;

namespace {

std::string DefaultHelpDirectory()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("help") : (program.parent_path() / "help").string();
}

InputType TypeOf(NativeInput::Kind kind)
{
    switch (kind) {
    case NativeInput::Kind::MouseDown: return InputType::MouseDown;
    case NativeInput::Kind::MouseUp: return InputType::MouseUp;
    case NativeInput::Kind::MouseDoubleClick: return InputType::MouseDoubleClick;
    case NativeInput::Kind::MouseMove: return InputType::MouseMove;
    case NativeInput::Kind::KeyDown: return InputType::KeyDown;
    case NativeInput::Kind::KeyUp: return InputType::KeyUp;
    case NativeInput::Kind::Char: return InputType::Char;
    case NativeInput::Kind::Close: return InputType::Close;
    case NativeInput::Kind::Moved: return InputType::Moved;
    case NativeInput::Kind::Repaint: return InputType::Expose;
    case NativeInput::Kind::ModifiersChanged: return InputType::ModifiersChanged;
    case NativeInput::Kind::Resized: return InputType::Resized;
    case NativeInput::Kind::Wheel: return InputType::MouseWheel;
    }
    return InputType::ModifiersChanged;
}

}  // namespace

std::unique_ptr<CX11Presenter> CX11Presenter::Open(const std::string& displayName, std::string& error)
{
    std::unique_ptr<CXSession> session = CXSession::Open(displayName, error);
    if (!session) {
        return nullptr;
    }
    return std::make_unique<CX11Presenter>(std::move(session));
}

CX11Presenter::CX11Presenter(std::unique_ptr<CXSession> session)
    : m_session(std::move(session)), m_helpDirectory(DefaultHelpDirectory())
{
}

CX11Presenter::~CX11Presenter() = default;

NativeWindowId CX11Presenter::CreateNativeWindow(CWnd& window, const NativeWindowSpec& spec)
{
    const auto kind = spec.role == WindowRole::Frame     ? CXSession::WindowKind::Frame
                      : spec.role == WindowRole::Modal   ? CXSession::WindowKind::Dialog
                      : spec.role == WindowRole::Sizable ? CXSession::WindowKind::Sizable
                                                         : CXSession::WindowKind::Tool;
    const NativeWindowId id = m_session->CreateWindow(spec.title, spec.screenRect, kind, spec.owner);
    m_windows[id] = &window;
    return id;
}

void CX11Presenter::DestroyNativeWindow(NativeWindowId id)
{
    m_windows.erase(id);
    m_session->DestroyWindow(id);
}

void CX11Presenter::SetNativeTitle(NativeWindowId id, const std::string& title)
{
    m_session->SetTitle(id, title);
}

void CX11Presenter::SetNativeBounds(NativeWindowId id, const CRect& screenRect)
{
    m_session->SetBounds(id, screenRect);
}

void CX11Presenter::ShowNativeWindow(NativeWindowId id, bool show)
{
    m_session->Show(id, show);
}

void CX11Presenter::RaiseNativeWindow(NativeWindowId id)
{
    m_session->Raise(id);
}

void CX11Presenter::Present(NativeWindowId id, cairo_surface_t* surface, const CRect& dirty)
{
    m_session->Present(id, surface, dirty);
}

void CX11Presenter::SetCursor(CursorShape shape)
{
    m_session->SetWaitCursor(shape == CursorShape::Wait);
}

void CX11Presenter::Beep()
{
    m_session->Beep();
}

CSize CX11Presenter::GetDesktopSize() const
{
    return m_session->DesktopSize();
}

std::string CX11Presenter::ResolveHelpFile(const std::string& helpFile) const
{
    std::error_code ec;
    if (!helpFile.empty() && fs::is_regular_file(helpFile, ec)) {
        return fs::absolute(helpFile, ec).string();
    }
    const fs::path directory(m_helpDirectory);
    if (!helpFile.empty()) {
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

void CX11Presenter::RequestHelp(const std::string& helpFile)
{
    const std::string file = ResolveHelpFile(helpFile);
    if (file.empty()) {
        AfxMessageBox("Cannot find the help content: " + (fs::path(m_helpDirectory) / "index.html").string() +
                      " is missing.");
        return;
    }
    std::string error;
    if (!m_help.Open(file, error)) {
        AfxMessageBox("Cannot show the help: " + error + ".");
    }
}

bool CX11Presenter::PumpEvents(bool wait)
{
    bool disconnected = false;
    if (std::optional<NativeInput> input = m_session->NextInput(wait, disconnected)) {
        Deliver(*input);
    }
    return !disconnected;
}

void CX11Presenter::Deliver(const NativeInput& input)
{
    auto it = m_windows.find(input.window);
    CWinApp* app = AfxGetApp();
    if (it == m_windows.end() || app == nullptr) {
        return;
    }
    InputEvent event;
    event.type = TypeOf(input.kind);
    event.point = input.point;
    event.button = input.rightButton ? MouseButton::Right : MouseButton::Left;
    event.key = input.key;
    event.ch = input.ch;
    event.hasModifiers = true;
    event.modifiers = input.modifiers;
    event.size = input.size;
    event.wheelSteps = input.wheelSteps;
    app->DispatchInput(*it->second, event);
}
