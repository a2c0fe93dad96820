// SPDX-License-Identifier: GPL-3.0-or-later
// What a call returns that can fail for a reason its caller passes on: the
// value, or the reason it could not be had. The interface is a subset of
// C++23's std::expected, which the C++20 library lacks, so that the one can
// later stand in for the other unchanged. Absence with nothing to explain is
// a std::optional instead.
//
//     Expected<Disc, std::string> d = openDisc(path);
//     if (!d) say(d.error());
//     else play(*d);
//
//     return Unexpected(std::string("no such drive"));
#pragma once
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace qms {

// The reason a call failed, on its way into an Expected.
template <class E>
class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class Expected {
public:
    template <class U = T>
    requires std::is_constructible_v<T, U&&> Expected(U&& value)
        : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G> failure)
        : v_(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& operator*() & { return std::get<0>(v_); }
    const T& operator*() const& { return std::get<0>(v_); }
    T&& operator*() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    template <class U>
    T value_or(U&& other) const& {
        return has_value() ? std::get<0>(v_) : T(std::forward<U>(other));
    }

    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, E> v_;
};

// Success with nothing to hand back, or the reason for the failure.
template <class E>
class Expected<void, E> {
public:
    Expected() = default;
    template <class G>
    requires std::is_constructible_v<E, G&&> Expected(Unexpected<G> failure)
        : error_(std::in_place, std::move(failure).error()) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }

    const E& error() const& { return *error_; }
    E&& error() && { return std::move(*error_); }

private:
    std::optional<E> error_;
};

}  // namespace qms
