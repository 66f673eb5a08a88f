// The store's building of a new entity record, TExData::NewEntity: a member
// of the store that is driven by the kind table, and so defined here, behind
// both, for the store's files that build records (the reader, the appenders).
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "ExData.h"
#include "Kinds.h"

// Starts a new entity of `kind` at the end of its array: its order-list
// entry, the block growth, a clean record with the running attributes and
// the running state of its pen, and the given values in its Word fields, in
// order (none, or all of them).
template <int32_t kind, typename... TValues>
auto& TExData::NewEntity(const TValues&... values) {
  constexpr const auto& row = TExKinds::Row<kind>();
  AddEntNo(kind, this->*row.count);
  auto& e = GrowByOne(this->*row.array, this->*row.count);
  MakeEntAttr(e.att);
  if constexpr (row.pen == TExPen::Points) e.att.Col = AttributeValue<int16_t>(w_PtCol);
  if constexpr (row.pen == TExPen::Solids || row.pen == TExPen::SolidsWithWidth) e.Color = w_SlCol;
  if constexpr (sizeof...(values) > 0) {
    constexpr auto fields = TExWordFields<TExRecordOf<kind>>();
    static_assert(std::tuple_size_v<decltype(fields)> == sizeof...(values), "a value for every Word field");
    std::apply([&](const auto&... field) { ((e.*field.member = values), ...); }, fields);
  }
  return e;
}
