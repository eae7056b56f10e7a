#pragma once
// The shape the media model keeps its files and streams in: items owned by a
// collection that knows its owner, copied with Assign. The collection makes its items
// through a factory called at Add time, so a subclassed owner decides its items' class.

#include <functional>
#include <memory>
#include <vector>

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  // Dest := this. Each class copies what the destination understands of it.
  virtual void AssignTo(TPersistent& Dest) const;
  void Assign(const TPersistent& Source) { Source.AssignTo(*this); }
};

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* Collection = nullptr) : FCollection(Collection) {}
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  // The collection that holds the item; null for an item on its own.
  TCollection* Collection() const { return FCollection; }
  // The item's place in its collection; -1 on its own.
  int Index() const;

 private:
  friend class TCollection;
  TCollection* FCollection;
};

class TCollection : public TPersistent {
 public:
  using ItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection&)>;

  TCollection(TPersistent* Owner, ItemFactory ItemClass);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  // Who holds the collection (a file for its streams); may be null.
  TPersistent* Owner() const { return FOwner; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside 0 .. Count - 1.
  TCollectionItem* Item(int Index) const;
  int IndexOf(const TCollectionItem* Item) const;

  // A new item of the collection's class, at the end.
  TCollectionItem* Add();
  // Destroys the item at Index; nothing outside the range.
  void Delete(int Index);
  // Takes the item at Index out of the collection and hands it over; null outside the
  // range.
  std::unique_ptr<TCollectionItem> Extract(int Index);
  // Moves the item at From to the place To (clamped to the list); nothing when From is
  // outside it.
  void Move(int From, int To);
  void Clear();

  // A collection destination is cleared and gets one new item per item here, each
  // assigned from its source.
  void AssignTo(TPersistent& Dest) const override;

 private:
  TPersistent* FOwner;
  ItemFactory FItemClass;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// The same with typed access; the factory makes T or a class derived from it.
template <class T>
class TCollectionOf : public TCollection {
 public:
  using TypedFactory = std::function<std::unique_ptr<T>(TCollection&)>;
  TCollectionOf(TPersistent* Owner, TypedFactory ItemClass)
      : TCollection(Owner,
                    [f = std::move(ItemClass)](TCollection& c) -> std::unique_ptr<TCollectionItem> { return f(c); }) {}
  T* Items(int Index) const { return static_cast<T*>(Item(Index)); }
  T* Add() { return static_cast<T*>(TCollection::Add()); }
};
