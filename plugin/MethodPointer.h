#pragma once
// Object-bound function pointer of the engine boundary: a plain code address and the object it is bound
// to, 16 bytes, called with the object first. It crosses between program and modules as raw record
// bytes, which a std::function could not.

#include <cstdint>

template <typename Signature> struct TMethodPointer;

template <typename R, typename... Args> struct TMethodPointer<R(Args...)> {
  using TSignature = R(Args...);
  using TCode = R (*)(void* data, Args...);

  TCode Code = nullptr;
  void* Data = nullptr;

  /// Any code address in the first 64 KiB counts as unset: that is how the boundary has always told a
  /// missing callback, and no function lives there.
  [[nodiscard]] bool IsSet() const { return reinterpret_cast<std::uintptr_t>(Code) >= 0x10000; }

  /// Calls Code(Data, args...). The caller checks IsSet() first.
  R operator()(Args... args) const { return Code(Data, args...); }
};

template <auto Member> struct TMemberThunk;

template <typename C, typename R, typename... Args, R (C::*Member)(Args...)> struct TMemberThunk<Member> {
  using TClass = C;
  using TSignature = R(Args...);
  static R Call(void* data, Args... args) { return (static_cast<C*>(data)->*Member)(args...); }
};

template <typename C, typename R, typename... Args, R (C::*Member)(Args...) const>
struct TMemberThunk<Member> {
  using TClass = const C;
  using TSignature = R(Args...);
  static R Call(void* data, Args... args) { return (static_cast<const C*>(data)->*Member)(args...); }
};

/// Binds the member function `Member` to `object`, e.g. MethodOf<&TMyPlugin::DoSearch>(this).
template <auto Member, typename T>
[[nodiscard]] TMethodPointer<typename TMemberThunk<Member>::TSignature> MethodOf(T* object) {
  // Convert to the class that declares Member before erasing the type, so the thunk's cast back from
  // void* lands on the same subobject.
  using TClass = typename TMemberThunk<Member>::TClass;
  return {&TMemberThunk<Member>::Call,
          const_cast<void*>(static_cast<const void*>(static_cast<TClass*>(object)))};
}
