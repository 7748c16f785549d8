// The compressed picture forms through the Windows Imaging Component: the system's own PNG, JPEG
// and GIF decoders, kept up to date with Windows.
#include <windows.h>
#include <wincodec.h>

#include <cstring>

#include "image/picture_decoders.h"

namespace razi::image::detail {
namespace {

template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p != nullptr) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// COM on this thread for the time of one decode (a thread that already has it keeps its model).
struct ComUse {
  bool started = false;
  ComUse() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    started = SUCCEEDED(hr);  // RPC_E_CHANGED_MODE: COM is up in another model, usable as it is
  }
  ~ComUse() {
    if (started) CoUninitialize();
  }
};

// A whole-number metadata item ("/logscrdesc/Width"); nullopt when missing.
std::optional<long long> Metadata(IWICMetadataQueryReader* reader, const wchar_t* name) {
  if (reader == nullptr) return std::nullopt;
  PROPVARIANT value;
  PropVariantInit(&value);
  std::optional<long long> out;
  if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
    if (value.vt == VT_UI2) out = value.uiVal;
    if (value.vt == VT_UI1) out = value.bVal;
    if (value.vt == VT_UI4) out = value.ulVal;
  }
  PropVariantClear(&value);
  return out;
}

// The first frame as RGBA; for a GIF laid at its place on the logical screen.
std::optional<Picture> Decode(std::string_view bytes, bool gif) {
  if (bytes.size() > 0x7FFFFFFF) return std::nullopt;
  ComUse com;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
    return std::nullopt;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size()))))
    return std::nullopt;
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)))
    return std::nullopt;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return std::nullopt;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || !WithinBound(width, height)) return std::nullopt;
  Com<IWICBitmapSource> rgba;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.p, &rgba)))
    return std::nullopt;
  Picture pixels(static_cast<int>(width), static_cast<int>(height));
  const UINT stride = width * 4;
  if (FAILED(rgba->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.rgba.size()),
                              pixels.rgba.data())))
    return std::nullopt;
  if (!gif) return pixels;

  Com<IWICMetadataQueryReader> screen_data;
  Com<IWICMetadataQueryReader> frame_data;
  decoder->GetMetadataQueryReader(&screen_data);
  frame->GetMetadataQueryReader(&frame_data);
  const long long screen_width = Metadata(screen_data.p, L"/logscrdesc/Width").value_or(width);
  const long long screen_height = Metadata(screen_data.p, L"/logscrdesc/Height").value_or(height);
  const long long left = Metadata(frame_data.p, L"/imgdesc/Left").value_or(0);
  const long long top = Metadata(frame_data.p, L"/imgdesc/Top").value_or(0);
  if (!WithinBound(screen_width, screen_height)) return std::nullopt;
  if (screen_width == width && screen_height == height && left == 0 && top == 0) return pixels;
  Picture picture(static_cast<int>(screen_width), static_cast<int>(screen_height));
  for (long long y = 0; y < height; ++y) {
    if (top + y < 0 || top + y >= screen_height) continue;
    for (long long x = 0; x < width; ++x) {
      if (left + x < 0 || left + x >= screen_width) continue;
      std::memcpy(&picture.rgba[static_cast<std::size_t>((top + y) * screen_width + left + x) * 4],
                  &pixels.rgba[static_cast<std::size_t>(y * width + x) * 4], 4);
    }
  }
  return picture;
}

}  // namespace

std::optional<Picture> DecodePng(std::string_view bytes) { return Decode(bytes, false); }
std::optional<Picture> DecodeJpeg(std::string_view bytes) { return Decode(bytes, false); }
std::optional<Picture> DecodeGif(std::string_view bytes) { return Decode(bytes, true); }

}  // namespace razi::image::detail
