#include "automation/objects/file_browser/listing_items.h"

#include "automation/objects/text_out.h"

namespace lumivanex {
namespace {

template <class T>
HRESULT ValueOut(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT CDiskInfo::get_Name(BSTR* pVal) { return TextOut(Shown().GetName(), pVal); }
HRESULT CDiskInfo::get_TotalSize(LONGLONG* pVal) { return ValueOut<LONGLONG>(Shown().GetTotalSize(), pVal); }
HRESULT CDiskInfo::get_FreeSize(LONGLONG* pVal) { return ValueOut<LONGLONG>(Shown().GetFreeSize(), pVal); }

HRESULT CFileData::get_Name(BSTR* pVal) { return TextOut(Shown().GetName(), pVal); }
HRESULT CFileData::get_Size(LONGLONG* pVal) { return ValueOut<LONGLONG>(Shown().GetSize(), pVal); }
HRESULT CFileData::get_Date(BSTR* pVal) { return TextOut(Shown().GetDate(), pVal); }
HRESULT CFileData::get_Path(BSTR* pVal) { return TextOut(Shown().GetPath(), pVal); }
HRESULT CFileData::get_IsFolder(VARIANT_BOOL* pVal) {
  return ValueOut<VARIANT_BOOL>(Shown().GetIsFolder() ? VARIANT_TRUE : VARIANT_FALSE, pVal);
}

HRESULT CImageDirInfo::get_Name(BSTR* pVal) { return TextOut(Shown().GetName(), pVal); }
HRESULT CImageDirInfo::get_TotalSize(ULONGLONG* pVal) { return ValueOut<ULONGLONG>(Shown().GetTotalSize(), pVal); }
HRESULT CImageDirInfo::get_FreeSize(ULONGLONG* pVal) { return ValueOut<ULONGLONG>(Shown().GetFreeSize(), pVal); }

}  // namespace lumivanex
