// Just enough COM for the WebView2 shell: an owning interface pointer, and callback objects
// made from lambdas. mingw-w64 has no WRL Make/Callback, and its ComPtr needs __uuidof, which
// the SDK's interfaces do not declare for this compiler; IIDs are passed explicitly instead.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

namespace talvex::shell::webview2 {

// Owns one reference to a COM object.
template <typename T>
class Com {
 public:
  Com() = default;
  explicit Com(T* adopt) : p_(adopt) {}  // takes over a reference the caller holds
  Com(const Com& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Com() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // The same object's interface `iid`, or an empty pointer when it has none.
  template <typename U>
  Com<U> as(const IID& iid) const {
    Com<U> out;
    if (p_ != nullptr) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* p_ = nullptr;
};

// Adds a reference to an object the caller only borrows (a callback's argument).
template <typename T>
Com<T> retain(T* p) {
  if (p != nullptr) p->AddRef();
  return Com<T>(p);
}

// A WebView2 handler interface I (one Invoke method) served by a function.
template <typename I, typename Signature>
class Handler;

template <typename I, typename... Args>
class Handler<I, HRESULT(Args...)> final : public I {
 public:
  Handler(const IID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  const IID& iid_;
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> refs_{1};
};

template <typename I, typename... Args>
auto invoke_signature(HRESULT (STDMETHODCALLTYPE I::*)(Args...)) -> HRESULT (*)(Args...);

// make_handler<ICoreWebView2XHandler>(IID_ICoreWebView2XHandler, [](...) { ... return S_OK; })
template <typename I, typename F>
Com<I> make_handler(const IID& iid, F fn) {
  using Signature = std::remove_pointer_t<decltype(invoke_signature(&I::Invoke))>;
  return Com<I>(new Handler<I, Signature>(iid, std::move(fn)));
}

}  // namespace talvex::shell::webview2
