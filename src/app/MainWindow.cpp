// The program's one window: the drop label, the menus, the drop target and the export job.
#include "app/MainWindow.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "app/BookFileDialog.h"
#include "app/DpiScale.h"
#include "app/UserTexts.h"

namespace {

// Posted to the window by a drop it takes: the export runs once the drag source is let go.
constexpr UINT kStartExportMessage = WM_APP + 1;
// Posted by an export's thread as its last step.
constexpr UINT kExportEndedMessage = WM_APP + 2;
// While an export runs, the window shows its progress at each tick: often enough to look smooth,
// and not once per article, which would cost the export a message through the system each.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTickMs = 50;
// Marks a reported progress, which may be 0 of 0.
constexpr std::uint64_t kReported = std::uint64_t{1} << 63;
constexpr std::uint64_t kUnpacking = std::uint64_t{1} << 62;

constexpr std::uint64_t packProgress(int done, int total) {
  return static_cast<std::uint32_t>(done) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(total) & 0x3FFFFFFF) << 32;
}
// Sent by an export's thread with a task for the window's thread (lParam: the task).
constexpr UINT kRunTaskMessage = WM_APP + 4;
// How long the end of the Windows session waits for an export to stop.
constexpr DWORD kEndSessionStopMs = 2000;

// Geometry at 96 DPI.
constexpr int kLeft = 50;
constexpr int kTop = 50;
constexpr int kOuterWidth = 380;
constexpr int kOuterHeight = 250;
constexpr int kLabelFontHeight = -19;

constexpr COLORREF kLabelTextColour = 0x808080;
// White, as the stock brush the window and the label are painted with: a stock object is never
// deleted, so the registered class can keep it for as long as it is registered.
constexpr COLORREF kLabelBackColour = 0xFFFFFF;
constexpr int kBackgroundBrush = WHITE_BRUSH;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

UniqueFont createLabelFont(UINT dpi) {
  return UniqueFont(CreateFontW(scaleForDpi(kLabelFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE,
                                FALSE, FALSE, GB2312_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
                                DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Microsoft YaHei UI"));
}

}  // namespace

MainWindow::MainWindow()
    : dropTarget_(new DropTarget(
          [this](std::wstring dropped) { return startExport(std::move(dropped)); })) {}

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
  job_.reset();
}

bool MainWindow::create(int showCommand) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MainWindow::windowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(kBackgroundBrush));
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when a second window registers again

  const HWND created =
      CreateWindowExW(0, kClassName, texts::kWindowTitle, kStyle, kLeft, kTop, kOuterWidth,
                      kOuterHeight, nullptr, buildMenuBar(), instance, this);
  if (created == nullptr) return false;
  ShowWindow(created, showCommand);
  UpdateWindow(created);
  return true;
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    if (const auto handled = self->handle(message, wParam, lParam)) return *handled;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::optional<LRESULT> MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      onCreate();
      return 0;
    case WM_COMMAND:
      onCommand(static_cast<Command>(LOWORD(wParam)));
      return 0;
    case WM_CLOSE:
      return onClose();
    case WM_QUERYENDSESSION:
      return TRUE;  // an export under way stops when the session ends
    case WM_ENDSESSION:
      onEndSession(wParam != FALSE);
      return 0;
    case WM_DPICHANGED:
      onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SIZE:
      onSize();
      return 0;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(onLabelColours(reinterpret_cast<HDC>(wParam)));
    case WM_SETCURSOR:
      return onSetCursor();
    case kStartExportMessage:
      onStartExport();
      return 0;
    case kExportEndedMessage:
      endExport();
      return 0;
    case WM_TIMER:
      if (wParam != kProgressTimer) return std::nullopt;
      // A tick already posted when the export ended must not bring the bar back.
      if (busy_) showReportedProgress();
      return 0;
    case kRunTaskMessage:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return TRUE;
    case WM_DESTROY:
      onDestroy();
      return 0;
  }
  return std::nullopt;
}

void MainWindow::onCreate() {
  label_ = CreateWindowExW(0, L"STATIC", texts::kDropLabel,
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_CENTER, 0, 0, 0, 0, window_,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  progress_.create(window_, label_);
  const UINT dpi = dpiOfWindow(window_);
  SetWindowPos(window_, nullptr, scaleForDpi(kLeft, dpi), scaleForDpi(kTop, dpi),
               scaleForDpi(kOuterWidth, dpi), scaleForDpi(kOuterHeight, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE);
  applyDpi(dpi);
  dropTarget_->registerDropTarget(window_);
}

void MainWindow::onCommand(Command command) {
  if (command == Command::Stop) {
    askToStop();
    return;
  }
  // Nothing the user does may change an export under way.
  if (exportUnderWay()) return;
  switch (command) {
    case Command::ToggleChapterList:
    case Command::ToggleNumbering:
      setChecked(command, !isChecked(command));
      break;
    case Command::Open:
      // Chosen, the file goes the way a dropped one goes.
      if (const auto book = chooseBookFile(window_)) startExport(*book);
      break;
    case Command::About:
      openUrl(texts::kHomeUrl);
      break;
    case Command::Help:
      openUrl(texts::kHelpUrl);
      break;
    case Command::Stop:
    case Command::None:
      break;
  }
}

void MainWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  applyDpi(dpi);
}

std::optional<LRESULT> MainWindow::onClose() {
  if (!exportUnderWay()) return std::nullopt;  // the window goes
  // An export that has told its end only tidies up: the window waits for it and goes.
  if (job_ && job_->tidyingUp()) {
    stopExport(false);
    return exportUnderWay() ? std::optional<LRESULT>(0) : std::nullopt;
  }
  askToStop();
  return 0;
}

void MainWindow::askToStop() {
  if (!job_ || job_->tidyingUp() || stoppingJob_ || askingToStop_) return;
  askingToStop_ = true;
  const int answer = MessageBoxW(window_, texts::kStopQuestion, texts::kWindowTitle,
                                 MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
  askingToStop_ = false;
  // The export may have ended while the question was showing.
  if (answer == IDYES && job_) stopExport(true);
}

void MainWindow::stopExport(bool tellUser, DWORD limitMs) {
  if (!job_ || stoppingJob_) return;
  stoppingJob_ = true;
  const bool ended = job_->stop(tellUser, limitMs);
  stoppingJob_ = false;
  if (ended) endExport();
}

void MainWindow::endExport() {
  if (!job_ || stoppingJob_) return;
  job_.reset();
  exporting_ = false;
  if (!window_) return;
  ShutdownBlockReasonDestroy(window_);
  dropTarget_->registerDropTarget(window_);
}

void MainWindow::onEndSession(bool ending) {
  // Windows may end the program as soon as this returns: the export stops first, with nothing
  // left half-written and no notice.
  if (ending) stopExport(false, kEndSessionStopMs);
}

void MainWindow::onSize() { layOutChildren(); }

HBRUSH MainWindow::onLabelColours(HDC dc) {
  SetTextColor(dc, kLabelTextColour);
  SetBkColor(dc, kLabelBackColour);
  return static_cast<HBRUSH>(GetStockObject(kBackgroundBrush));
}

std::optional<LRESULT> MainWindow::onSetCursor() {
  if (!busy_) return std::nullopt;
  SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
  return TRUE;
}

bool MainWindow::startExport(std::wstring dropped) {
  if (exportUnderWay() || !runExport_) return false;
  // The window is no drop target while the export runs; it is one again when it ends.
  exporting_ = true;
  dropTarget_->revokeDropTarget(window_);
  pendingDrop_ = std::move(dropped);
  PostMessageW(window_, kStartExportMessage, 0, 0);
  return true;
}

void MainWindow::onStartExport() {
  ShutdownBlockReasonCreate(window_, texts::kShutdownReason);
  job_ = std::make_unique<ExportJob>(*this, runExport_, std::exchange(pendingDrop_, std::wstring()),
                                     kExportEndedMessage);
}

void MainWindow::layOutChildren() {
  RECT client{};
  GetClientRect(window_, &client);
  if (label_) MoveWindow(label_, 0, 0, client.right, client.bottom, TRUE);
  progress_.layOut(client, dpi_);
}

void MainWindow::onDestroy() {
  stopExport(false);
  dropTarget_->revokeDropTarget(window_);
  window_ = nullptr;
  PostQuitMessage(0);
}

void MainWindow::applyDpi(UINT dpi) {
  dpi_ = dpi;
  layOutChildren();
  UniqueFont font = createLabelFont(dpi);
  SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  font_ = std::move(font);
}

bool MainWindow::isChecked(Command item) const {
  return (GetMenuState(GetMenu(window_), static_cast<UINT>(item), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void MainWindow::setChecked(Command item, bool checked) {
  CheckMenuItem(GetMenu(window_), static_cast<UINT>(item),
                MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void MainWindow::setBusy(bool busy) {
  busy_ = busy;
  SetCursor(LoadCursorA(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
  if (busy) {
    reportedProgress_ = 0;
    progress_.begin();
    SetTimer(window_, kProgressTimer, kProgressTickMs, nullptr);
  } else {
    KillTimer(window_, kProgressTimer);
    showReportedProgress();  // the last count, whenever it came
    progress_.end();
  }
}

void MainWindow::showReportedProgress() {
  const std::uint64_t reported = reportedProgress_;
  if (reported == 0) return;  // the bar shows from the first report on
  const int done = static_cast<int>(reported & 0xFFFFFFFF);
  const int total = static_cast<int>((reported >> 32) & 0x3FFFFFFF);
  if (reported & kUnpacking)
    progress_.showUnpacking(done);
  else
    progress_.show(done, total);
}

ExportOptions MainWindow::checkedOptions() const {
  return {isChecked(Command::ToggleChapterList), isChecked(Command::ToggleNumbering)};
}

void MainWindow::reportProgress(int done, int total) {
  reportedProgress_ = kReported | packProgress(done, total);
}

void MainWindow::reportUnpacking(int permille) {
  reportedProgress_ = kReported | kUnpacking | packProgress(permille, 1000);
}

bool MainWindow::onWindowThread() const {
  return window_ != nullptr && GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId();
}

bool MainWindow::runOnWindowThread(const std::function<void()>& task) {
  if (onWindowThread()) {
    task();
    return true;
  }
  return window_ != nullptr &&
         SendMessageW(window_, kRunTaskMessage, 0, reinterpret_cast<LPARAM>(&task)) == TRUE;
}

void MainWindow::openUrl(const wchar_t* url) {
  // Nothing is told when the shell fails: the user sees no page open and can try again.
  const HWND owner = FindWindowW(nullptr, L"Microsoft Internet Explorer");
  ShellExecuteW(owner, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}
