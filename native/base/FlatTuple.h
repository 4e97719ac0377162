#pragma once

// A fixed list of values of different types, for the tables the compiler walks: record field lists and the
// argument stores of bound calls. It is an aggregate with one base per element, so making one is plain aggregate
// initialisation and reading element I is a conversion to its base: none of std::tuple's constrained constructors
// and assignments are looked up or instantiated. Headers declaring many tables compile several times faster with
// it (an effect records header of 23 tables: about 1 s of its compile with std::tuple, 0.1 s with this).
//
//     constexpr auto t = qz::flatTuple(1, 2.5f, "three");
//     static_assert(qz::flatGet<1>(t) == 2.5f && decltype(t)::size == 3);
//     qz::FlatTuple<std::string, int> stored{};   // each element value-initialised

#include <cstddef>
#include <type_traits>
#include <utility>

namespace qz {

namespace detail {
template <size_t I, typename T>
struct FlatTupleLeaf {
    T value;
};
template <typename Sequence, typename... T>
struct FlatTupleBase;
template <size_t... I, typename... T>
struct FlatTupleBase<std::index_sequence<I...>, T...> : FlatTupleLeaf<I, T>... {};
} // namespace detail

template <typename... T>
struct FlatTuple : detail::FlatTupleBase<std::index_sequence_for<T...>, T...> {
    static constexpr size_t size = sizeof...(T);
};

// Element I, found through its base (the element's type is deduced from it).
template <size_t I, typename T>
constexpr T &flatGet(detail::FlatTupleLeaf<I, T> &leaf) {
    return leaf.value;
}
template <size_t I, typename T>
constexpr const T &flatGet(const detail::FlatTupleLeaf<I, T> &leaf) {
    return leaf.value;
}

// The elements' types as given, each a copy of its argument.
template <typename... T>
constexpr FlatTuple<T...> flatTuple(T... values) {
    return FlatTuple<T...>{{{values}...}};
}

template <size_t I, typename Tuple>
using FlatElement = std::remove_cvref_t<decltype(flatGet<I>(std::declval<const Tuple &>()))>;

template <typename Tuple>
inline constexpr size_t flatSize = std::remove_cvref_t<Tuple>::size;

} // namespace qz
