#pragma once
// The geometry that blocks, graphics and buttons share, so that align groups can move
// them without knowing their class. Rectangles are page coordinates with Right and
// Bottom exclusive. The interface never owns the item.

#include <cstdint>

struct TMenuRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TMenuRect&) const = default;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};
struct TMenuPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TMenuPoint&) const = default;
};

// The usual union: a rectangle without area takes no part.
TMenuRect UnionRect(const TMenuRect& a, const TMenuRect& b);

class IVisualItem {
 public:
  virtual int32_t align_group() const = 0;
  virtual int32_t param() const = 0;
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual TMenuRect BoundRect() const = 0;
  virtual TMenuPoint Center() const = 0;
  virtual void Setalign_group(int32_t value) = 0;
  virtual void Setparam(int32_t value) = 0;
  virtual void SetLeft(int32_t value) = 0;
  virtual void SetTop(int32_t value) = 0;
  virtual void SetWidth(int32_t value) = 0;
  virtual void SetHeight(int32_t value) = 0;
  virtual void SetBoundRect(const TMenuRect& value) = 0;
  virtual void SetCenter(const TMenuPoint& value) = 0;

 protected:
  ~IVisualItem() = default;
};
