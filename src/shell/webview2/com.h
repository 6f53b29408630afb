// Just enough COM for the WebView2 shell: an owning interface pointer, and callback objects
// made from lambdas. mingw-w64 has no WRL Make/Callback, and its ComPtr needs __uuidof, which
// the SDK's interfaces do not declare for this compiler; IIDs are passed explicitly instead.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <tuple>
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

// One interface a COM object of ours offers, with its IID.
template <typename I, const IID& Id>
struct Offers {
  using type = I;
  static constexpr const IID& id = Id;
};

// Reference counting and QueryInterface for an object that offers the interfaces `Is`
// (Offers<...> each); the first one also answers for IUnknown.
template <typename... Is>
class ComObject : public Is::type... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    using First = typename std::tuple_element_t<0, std::tuple<Is...>>::type;
    if (IsEqualIID(riid, IID_IUnknown)) *out = static_cast<First*>(this);
    ((*out == nullptr && IsEqualIID(riid, Is::id) ? * out = static_cast<typename Is::type*>(this)
                                                  : nullptr),
     ...);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A WebView2 handler interface I (one Invoke method) served by a function.
template <typename I, const IID& Id, typename Signature>
class Handler;

template <typename I, const IID& Id, typename... Args>
class Handler<I, Id, HRESULT(Args...)> final : public ComObject<Offers<I, Id>> {
 public:
  explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  std::function<HRESULT(Args...)> fn_;
};

template <typename I, typename... Args>
auto invoke_signature(HRESULT (STDMETHODCALLTYPE I::*)(Args...)) -> HRESULT (*)(Args...);

// make_handler<ICoreWebView2XHandler, IID_ICoreWebView2XHandler>([](...) { return S_OK; })
template <typename I, const IID& Id, typename F>
Com<I> make_handler(F fn) {
  using Signature = std::remove_pointer_t<decltype(invoke_signature(&I::Invoke))>;
  return Com<I>(new Handler<I, Id, Signature>(std::move(fn)));
}

// Serves one event of `target` with `fn`: (target->*add)(handler, &token). The handler's
// interface is the add method's first parameter; `Id` is its IID. The registration lasts as
// long as the target.
template <const IID& Id, typename Target, typename Owner, typename I, typename F>
HRESULT listen(Target* target, HRESULT (STDMETHODCALLTYPE Owner::*add)(I*, EventRegistrationToken*),
               F fn) {
  EventRegistrationToken token;
  return (target->*add)(make_handler<I, Id>(std::move(fn)).get(), &token);
}

}  // namespace talvex::shell::webview2
