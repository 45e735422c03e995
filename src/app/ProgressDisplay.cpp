// How far an export is: the bar, the label's line and the taskbar button.
#include "app/ProgressDisplay.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/DpiScale.h"
#include "app/UserTexts.h"

namespace {

// Geometry at 96 DPI: the bar lies over the lower part of the label.
constexpr int kMargin = 30;
constexpr int kHeight = 18;
// The bar's bottom edge sits this far above the bottom of the client area.
constexpr int kBottomGap = 40;

}  // namespace

void ProgressDisplay::create(HWND window, HWND label) {
  window_ = window;
  label_ = label;
  // No WS_VISIBLE: the bar stays hidden until draw() first shows it.
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_CLIPSIBLINGS | PBS_SMOOTH, 0, 0,
                         0, 0, window, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Before create() there is no bar to place. At 96 DPI in a 400 by 300 client area, the bar lands
// at x 30 and y 242, and is 340 wide and 18 high.
void ProgressDisplay::layOut(const RECT& client, UINT dpi) {
  if (!bar_) return;
  const int margin = scaleForDpi(kMargin, dpi);
  SetWindowPos(bar_, HWND_TOP, margin, client.bottom - scaleForDpi(kBottomGap + kHeight, dpi),
               client.right - 2 * margin, scaleForDpi(kHeight, dpi), SWP_NOACTIVATE);
}

// The -1s make the next show() or showUnpacking() draw whatever it is given. The position goes
// back to 0 so that the bar does not start where the last export left it.
void ProgressDisplay::begin() {
  shownDone_ = -1;
  shownTotal_ = -1;
  shownUnpacking_ = false;
  SendMessageW(bar_, PBM_SETPOS, 0, 0);
}

void ProgressDisplay::end() {
  ShowWindow(bar_, SW_HIDE);
  SetWindowTextW(label_, texts::kDropLabel);
  if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
}

// Leaving the unpacking view always redraws, even when the numbers match.
void ProgressDisplay::show(int done, int total) {
  if (done == shownDone_ && total == shownTotal_ && !shownUnpacking_) return;
  draw(done, total, false,
       L"\r\n\r\n" +
           texts::format(texts::kProgress, {std::to_wstring(done), std::to_wstring(total)}));
}

void ProgressDisplay::showUnpacking(int permille) {
  if (permille == shownDone_ && shownUnpacking_) return;
  // permille / 10 is a whole percent, so 457 shows as 45.
  draw(permille, 1000, true,
       L"\r\n\r\n" + texts::format(texts::kUnpackingProgress, {std::to_wstring(permille / 10)}));
}

void ProgressDisplay::draw(int done, int total, bool unpacking, const std::wstring& text) {
  shownDone_ = done;
  shownTotal_ = total;
  shownUnpacking_ = unpacking;
  if (!IsWindowVisible(bar_)) {
    SetWindowPos(bar_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Looked up once for the display's lifetime; a failed lookup or a failed HrInit leaves
    // taskbar_ empty and is not retried.
    if (!taskbarLookedUp_) {
      taskbarLookedUp_ = true;
      // Windows 7 and later; nothing is shown on the taskbar where it cannot be had.
      ITaskbarList3* taskbar = nullptr;
      if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar)))) {
        taskbar_.reset(taskbar);
        if (FAILED(taskbar_->HrInit())) taskbar_.reset();
      }
    }
    // Set each time the bar is shown again, since end() switched the button to no progress.
    if (taskbar_) taskbar_->SetProgressState(window_, TBPF_NORMAL);
  }
  // A total of 0 would give an empty range, so it becomes 1 and 0 of 0 shows an empty bar.
  SendMessageW(bar_, PBM_SETRANGE32, 0, std::max(total, 1));
  SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
  SetWindowTextW(label_, text.c_str());
  if (taskbar_)
    taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(done),
                               static_cast<ULONGLONG>(std::max(total, 1)));
}
