// Success value or one error string: the shape of every host operation's outcome.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace talvex {

struct Error {
  std::string message;
};

inline Error err(std::string message) { return Error{std::move(message)}; }

// Holds exactly one of a value (index 0) or an Error, so a function can return either a T or
// err(...) directly through the converting constructors.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}      // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // value() and error() go through std::get, which throws std::bad_variant_access on the wrong
  // alternative; check ok() first.
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Error> v_;
};

struct Unit {};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Unit) {}                                  // NOLINT
  // Failure is kept in failed_, so err("") still counts as failed.
  Result(Error e) : error_(std::move(e.message)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace talvex
