// Makes the window an OLE drop target for shell file lists.
#include "app/DropTarget.h"

#include <shellapi.h>
#include <shlguid.h>

#include <memory>

namespace {

// Hands the medium back to whatever GetData stored it in; takeFiles wraps it in a unique_ptr so
// this runs on every return after GetData has succeeded.
struct MediumReleaser {
  void operator()(STGMEDIUM* medium) const { ReleaseStgMedium(medium); }
};

// Asks for the whole content (index -1) in global memory, the only medium takeFiles reads an HDROP
// from.
FORMATETC formatOf(CLIPFORMAT format) {
  return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// Every path of a shell file list, as the shell has it: one unchanged, several each followed by
// CR LF.
std::wstring droppedText(HDROP drop) {
  // An index of 0xFFFFFFFF makes DragQueryFileW return the number of files instead of copying a
  // path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring text;
  for (UINT i = 0; i < count; ++i) {
    // With a null buffer the call gives the length without the terminating null, so the buffer
    // gets one more and is trimmed after: a 9-character path is read into 10 and resized to 9.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    text += count == 1 ? path : path + L"\r\n";
  }
  return text;
}

}  // namespace

// An unaccepted drag always shows no effect, whatever keys are held.
DWORD chooseDropEffect(bool accepted, DWORD keyState, DWORD allowedEffects) {
  if (!accepted) return DROPEFFECT_NONE;
  DWORD asked = DROPEFFECT_NONE;
  // Control alone asks for copy, Control with Shift for link, Shift alone for move.
  if (keyState & MK_CONTROL)
    asked = (keyState & MK_SHIFT) ? DROPEFFECT_LINK : DROPEFFECT_COPY;
  else if (keyState & MK_SHIFT)
    asked = DROPEFFECT_MOVE;
  if (asked != DROPEFFECT_NONE) {
    // A link is never given.
    if (asked == DROPEFFECT_LINK) return DROPEFFECT_NONE;
    // An asked effect the source does not allow gives none rather than another one: Shift held
    // with only copy allowed gives none.
    return (allowedEffects & asked) ? asked : DROPEFFECT_NONE;
  }
  // With no modifier key, the first effect the source allows, in the order copy, move, link.
  for (const DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
    if (allowedEffects & effect) return effect;
  return DROPEFFECT_NONE;
}

// The reference count starts at 1, held by whoever made the object; Release deletes it when the
// last one goes.
DropTarget::DropTarget(FilesHandler onFiles) : onFiles_(std::move(onFiles)) {
  // Only draws the shell's drag image; the drop works without it.
  IDropTargetHelper* dragImages = nullptr;
  // On failure dragImages_ stays null and every drag handler skips the drag image.
  if (SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IDropTargetHelper, reinterpret_cast<void**>(&dragImages))))
    dragImages_.reset(dragImages);
}

bool DropTarget::registerDropTarget(HWND window) {
  // A second registration is refused before OLE is asked, so window_ names only the window
  // actually registered.
  if (window_ != nullptr) return false;
  if (FAILED(RegisterDragDrop(window, this))) return false;
  window_ = window;
  return true;
}

void DropTarget::revokeDropTarget(HWND) {
  // Without a registration nothing is revoked, so calling this twice does no harm.
  if (window_ == nullptr) return;
  RevokeDragDrop(window_);
  window_ = nullptr;
}

HRESULT DropTarget::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG DropTarget::AddRef() { return ++references_; }

ULONG DropTarget::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

bool DropTarget::offersFiles(IDataObject* data) {
  FORMATETC query = formatOf(CF_HDROP);
  // Only S_OK counts; S_FALSE or an error means the data offers no file list.
  return data->QueryGetData(&query) == S_OK;
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  if (dragImages_) {
    POINT where{point.x, point.y};
    dragImages_->DragEnter(window_, data, &where, *effect);
  }
  // Decided once here, since DragOver is given no data object; DragLeave and Drop clear it.
  accepted_ = window_ != nullptr && data != nullptr && offersFiles(data);
  *effect = chooseDropEffect(accepted_, keyState, *effect);
  return S_OK;
}

HRESULT DropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  if (dragImages_) {
    POINT where{point.x, point.y};
    dragImages_->DragOver(&where, *effect);
  }
  *effect = chooseDropEffect(accepted_ && window_ != nullptr, keyState, *effect);
  return S_OK;
}

HRESULT DropTarget::DragLeave() {
  if (dragImages_) dragImages_->DragLeave();
  accepted_ = false;
  return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  if (dragImages_) {
    POINT where{point.x, point.y};
    dragImages_->Drop(data, &where, *effect);
  }
  *effect = chooseDropEffect(accepted_ && window_ != nullptr && data != nullptr, keyState, *effect);
  // Cleared before the files are taken so the next drag starts unaccepted.
  accepted_ = false;
  if (*effect == DROPEFFECT_NONE) return S_OK;
  // A refusal by the handler is told to the source as no effect, so the drop counts as not done.
  if (!takeFiles(data)) *effect = DROPEFFECT_NONE;
  return S_OK;
}

bool DropTarget::takeFiles(IDataObject* data) {
  FORMATETC format = formatOf(CF_HDROP);
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK) return false;
  const std::unique_ptr<STGMEDIUM, MediumReleaser> owned(&medium);
  std::wstring text = droppedText(static_cast<HDROP>(medium.hGlobal));
  // An empty list or a missing handler reports the drop as not taken without calling anything.
  return !text.empty() && onFiles_ && onFiles_(std::move(text));
}
