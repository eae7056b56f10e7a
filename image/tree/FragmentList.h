#pragma once
// The fragments of a file. Nearly every file has exactly one: it is kept in place, and
// only other counts take a heap block.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

#include "foundation/streams/Ranges.h"

class TFragmentList {
 public:
  TFragmentList() = default;
  TFragmentList(std::initializer_list<Tfile_fragment> list) { *this = Tfile_fragment_Array(list); }
  TFragmentList(const Tfile_fragment_Array& list) { *this = list; }  // NOLINT: converts
  TFragmentList(const TFragmentList& other) { *this = other; }
  TFragmentList& operator=(const TFragmentList& other) {
    if (this != &other) {
      FOne = other.FOne;
      FMore = other.FMore ? std::make_unique<Tfile_fragment_Array>(*other.FMore) : nullptr;
    }
    return *this;
  }
  TFragmentList& operator=(const Tfile_fragment_Array& list) {
    FMore.reset();
    FOne = list.size() == 1 ? list.front() : kNone;
    if (list.size() > 1) FMore = std::make_unique<Tfile_fragment_Array>(list);
    return *this;
  }
  // A list of several is taken over, not copied.
  TFragmentList& operator=(Tfile_fragment_Array&& list) {
    if (list.size() <= 1) return *this = std::as_const(list);
    FOne = kNone;
    FMore = std::make_unique<Tfile_fragment_Array>(std::move(list));
    return *this;
  }

  TFragmentList& operator=(std::initializer_list<Tfile_fragment> list) { return *this = Tfile_fragment_Array(list); }

  std::size_t size() const { return FMore ? FMore->size() : (FOne.Len < 0 ? 0 : 1); }
  bool empty() const { return size() == 0; }
  Tfile_fragment* begin() { return FMore ? FMore->data() : &FOne; }
  Tfile_fragment* end() { return begin() + size(); }
  const Tfile_fragment* begin() const { return FMore ? FMore->data() : &FOne; }
  const Tfile_fragment* end() const { return begin() + size(); }
  Tfile_fragment& operator[](std::size_t i) { return begin()[i]; }
  const Tfile_fragment& operator[](std::size_t i) const { return begin()[i]; }
  Tfile_fragment& front() { return *begin(); }
  const Tfile_fragment& front() const { return *begin(); }
  Tfile_fragment& back() { return end()[-1]; }
  const Tfile_fragment& back() const { return end()[-1]; }
  void push_back(const Tfile_fragment& f) {
    if (FMore)
      FMore->push_back(f);
    else if (FOne.Len < 0)
      FOne = f;
    else
      FMore = std::make_unique<Tfile_fragment_Array>(Tfile_fragment_Array{FOne, f});
  }
  void pop_back() {
    if (!FMore) {
      FOne = kNone;
      return;
    }
    FMore->pop_back();
    if (FMore->size() == 1) *this = Tfile_fragment_Array(*FMore);
  }
  Tfile_fragment_Array ToArray() const { return Tfile_fragment_Array(begin(), end()); }

 private:
  // A length no fragment has marks the empty list.
  static constexpr Tfile_fragment kNone{0, 0, -1};
  Tfile_fragment FOne = kNone;
  std::unique_ptr<Tfile_fragment_Array> FMore;  // two or more
};
