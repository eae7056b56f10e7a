/*
 * Stores what the user put in place of a template's items, fits captions to their boxes, and
 * carries the choices over to other customizers. Fitting works on a private copy of the style
 * whose render size is the caption's box; only text_reduce writes a font back to the shared style.
 * It reaches text, style and box through the virtual caption_ methods, so a chapter customizer,
 * which holds a picture and a separate caption, uses the same code. Writing content through the
 * setters also marks it as a replacement, so code that must preserve an action bypasses the setter
 * or sets the action afterwards.
 */
#include "authoring/menu/MenuCustomizer.h"

#include <algorithm>
#include <limits>

#include "subtitles/subtitle/SubtitleFit.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"
#include "dvd/subtitlestyle/TypeSettingList.h"

// Sums from the first slice at each call, so the cost grows with the index. Durations 100, 50 and
// 70 give the third slice an offset of 150; a slice outside a collection gets 0.
int64_t TTime_Slice::time_offset() const {
  int64_t sum = 0;
  const TCollection* c = Collection();
  for (int i = 0; c && i < Index(); ++i) sum += static_cast<const TTime_Slice*>(c->Item(i))->Duration();
  return sum;
}

// TimeStamp counts played time with the slices laid end to end, not source time. The end is
// exclusive: after a slice of 100, one of 50 covers 100 to 149.
bool TTime_Slice::InOffset(int64_t TimeStamp) const {
  const int64_t d = TimeStamp - time_offset();
  return d >= 0 && d < Duration();
}

void TTime_Slice::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TTime_Slice*>(&Dest);
  if (!d || d == this) return;
  d->start_pts = start_pts;
  d->end_pts = end_pts;
}

const TMenuProps& TTime_Slice::PublishedProps() const {
  using C = TTime_Slice;
  static const TMenuProps props{
      PublishedValue<C>(
          "start_pts", [](const C& c) { return c.start_pts; }, [](C& c, int64_t v) { c.start_pts = v; }),
      PublishedValue<C>(
          "end_pts", [](const C& c) { return c.end_pts; }, [](C& c, int64_t v) { c.end_pts = v; })};
  return props;
}

TTime_Slices::TTime_Slices(TPersistent* Owner)
    : TCollectionOf<TTime_Slice>(Owner, [](TCollection& c) { return std::make_unique<TTime_Slice>(&c); }) {}

// Shifts all slices by one difference, so durations and gaps survive: a first start of 1000 set to
// 4000 adds 3000 to each. The reference is the slice at index 0, which need not be the earliest
// unless Sort has run.
void TTime_Slices::Setstart_pts(int64_t value) { offset_time_slices(value - start_pts()); }

// Counts played time, so gaps between slices add nothing and overlapping slices count twice.
int64_t TTime_Slices::duration() const {
  int64_t sum = 0;
  for (int i = 0; i < Count(); ++i) sum += Items(i)->Duration();
  return sum;
}

// Each_time is the distance between starts, not a length. From 1000 with Slice_duration 200,
// NFragment 3 and Each_time 500 come 1000-1200, 1500-1700 and 2000-2200. Existing slices are
// dropped first, so an NFragment of 0 leaves the list empty.
void TTime_Slices::Build_time_slices(int64_t from_pts, int64_t Slice_duration, int NFragment, int64_t Each_time) {
  Clear();
  for (int i = 0; i < NFragment; ++i) {
    TTime_Slice* s = Add();
    s->start_pts = from_pts + i * Each_time;
    s->end_pts = s->start_pts + Slice_duration;
  }
}

// For durations 100 and 50, an offset of 270 gives loop_count 1 and a rest of 120, which ends as
// 20 in the second slice. loop_count is written only when the total is positive, so the caller has
// to initialise it.
TTime_Slice* TTime_Slices::find_offset(int64_t& time_offset, int64_t& loop_count) const {
  if (Count() == 0) return nullptr;
  if (const int64_t total = duration(); total > 0) {
    loop_count = time_offset / total;
    time_offset %= total;
  }
  // The comparison is strict: an offset equal to a slice's duration belongs to the next slice, and
  // a slice of zero length is passed over for any non-negative offset.
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Duration() > time_offset) return Items(i);
    time_offset -= Items(i)->Duration();
  }
  // With non-negative durations and offset, only a total of zero leads here, as the modulo above
  // otherwise keeps the offset inside some slice.
  return Items(Count() - 1);
}

// Tests a source time against each slice's own range, end excluded, unlike InOffset, which takes
// played time.
bool TTime_Slices::In_Time_Slice(int64_t Pts) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->start_pts <= Pts && Pts < Items(i)->end_pts) return true;
  return false;
}

void TTime_Slices::offset_time_slices(int64_t Pts) {
  if (Pts == 0) return;
  for (int i = 0; i < Count(); ++i) {
    Items(i)->start_pts += Pts;
    Items(i)->end_pts += Pts;
  }
}

// Sorts the times, not the objects: a TTime_Slice pointer held outside keeps its index but may
// carry other times afterwards. Slices with equal starts keep their order.
void TTime_Slices::Sort() {
  std::vector<std::pair<int64_t, int64_t>> v;
  v.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) v.emplace_back(Items(i)->start_pts, Items(i)->end_pts);
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 0; i < Count(); ++i) std::tie(Items(i)->start_pts, Items(i)->end_pts) = v[static_cast<size_t>(i)];
}

TMenu_customizer::TMenu_customizer(TCollection* Collection)
    : TMenu_Graphic(Collection), Ftime_slices(std::make_unique<TTime_Slices>(this)) {}

// A null is ignored and the old slices stay, because time_slices and the setters dereference the
// pointer without a check.
void TMenu_customizer::Settime_slices(std::unique_ptr<TTime_Slices> value) {
  if (value) Ftime_slices = std::move(value);
}

// Also resets an action chosen earlier, so a caller that wants a different one must set it after
// the value.
void TMenu_customizer::Setvalue(const QString& v) {
  TMenu_Graphic::Setvalue(v);
  Fcust_action = SNAPACTION_REPLACE;
}

// The slices follow the source start: the first begins at v and the others keep their distance to
// it.
void TMenu_customizer::Setsrc_start_pts(int64_t v) {
  TMenu_Graphic::Setsrc_start_pts(v);
  Ftime_slices->Setstart_pts(v);
}

QString TMenu_customizer::text_value() const { return gfx_type() == GT_TEXT ? value() : QString(); }

// Ignored for pictures, video and audio, whose value is not a text. For a text it runs through
// Setvalue and so marks the replacement too.
void TMenu_customizer::Settext_value(const QString& v) {
  if (gfx_type() == GT_TEXT) Setvalue(v);
}

// Checks the present type, while fit goes by the original one; an item turned from text into a
// picture stops reporting an overflow even if the flag is still set.
bool TMenu_customizer::text_overflow() const { return gfx_type() == GT_TEXT && Ftext_overflow; }

// The style is copied first and the render size set afterwards, since Assign could overwrite it.
// GetUsedSetting must yield an entry here, as its result is dereferenced at once.
void TMenu_customizer::BoxStyle(TTypeSettingEntry& copy, TTypeSettingList& TSL, const QString& style) const {
  copy.Assign(*TSL.GetUsedSetting(style));
  // A render size is 16-bit: a negative box is no box, a larger one is cut.
  const auto side = [](int32_t v) {
    // Without the clamp the cast would wrap: 70000 would become 4464 instead of 65535.
    return static_cast<quint16>(std::clamp<int32_t>(v, 0, std::numeric_limits<quint16>::max()));
  };
  copy.SetRenderResX(side(caption_width()));
  copy.SetRenderResY(side(caption_height()));
}

void TMenu_customizer::fit(TTypeSettingList& TSL, const ITextMetrics* metrics) {
  // Cleared before the early exits, so an emptied text or a lost box does not keep an old
  // overflow.
  Ftext_overflow = false;
  const QString text = caption_text();
  if (text.isEmpty() || !has_box() || !fits_caption()) return;
  TTypeSettingEntry copy;
  BoxStyle(copy, TSL, caption_style());
  Ftext_overflow = !SubtitleTextFits(text, copy, metrics);
}

// Tries out a text and style without storing either, and leaves the overflow flag as it was.
bool TMenu_customizer::check_fit(TTypeSettingList& TSL, const QString& txt, const QString& txt_style,
                                 const ITextMetrics* metrics) const {
  if (txt.isEmpty() || !has_box()) return true;
  TTypeSettingEntry copy;
  BoxStyle(copy, TSL, txt_style);
  return SubtitleTextFits(txt, copy, metrics);
}

// Changes a style other captions may share, so their overflow flags, like this one's, describe the
// old font until fit runs again.
bool TMenu_customizer::text_reduce(TTypeSettingList& TSL, TTypeSettingEntry*& OTSE, int& old_size, int& new_size,
                                   const ITextMetrics* metrics) {
  OTSE = TSL.GetUsedSetting(caption_style());
  if (!OTSE) return false;
  // Both sizes are set before shrinking, so a failed attempt reports an unchanged size. When no
  // style is found they are not written at all.
  old_size = new_size = OTSE->Font().Size();
  TTypeSettingEntry copy;
  BoxStyle(copy, TSL, caption_style());
  // The shrinking happens on the copy; a failure returns before the shared style has been touched.
  if (!ShrinkSubtitleFont(caption_text(), copy, metrics)) return false;
  // Only the font: the copy's render size is this caption's box, and the shared style
  // keeps rendering at its own.
  OTSE->SetFont(copy.Font());
  new_size = copy.Font().Size();
  return true;
}

// Tries the cut first because it affects this caption alone, whereas the fallback changes a shared
// style.
bool TMenu_customizer::text_truncate(TTypeSettingList& TSL, QString& old_text, QString& new_text,
                                     const ITextMetrics* metrics) {
  old_text = caption_text();
  if (old_text.isEmpty()) return false;
  TTypeSettingEntry copy;
  BoxStyle(copy, TSL, caption_style());
  if (QString text = old_text; TruncateSubtitleText(text, copy, metrics)) {
    // Text that comes back uncut is not written, since the setter would mark an unchanged caption
    // as a replacement.
    if (text != old_text) Setcaption_text(text);
    new_text = text;
    return true;
  }
  // Here the caption itself stays as it was. new_text receives a message such as a size going from
  // 40 to 32, so a caller must not store it as caption text.
  TTypeSettingEntry* OTSE = nullptr;
  int old_size = 0, new_size = 0;
  if (!text_reduce(TSL, OTSE, old_size, new_size, metrics)) return false;
  new_text = QString::asprintf("Font size %d -> %d in \"%s\"", old_size, new_size, qUtf8Printable(OTSE->Name()));
  return true;
}

// Time slices, Unique_ID and the overflow flag are not compared at this level. Cleanup relies on
// this test, so of two customizers that differ only there it keeps the earlier.
bool TMenu_customizer::Equal(const TLoadable_element& Src) const {
  const auto* c = dynamic_cast<const TMenu_customizer*>(&Src);
  return c && TMenu_Graphic::Equal(Src) && Foriginal_type == c->Foriginal_type && Fcust_action == c->Fcust_action &&
         Fmenu_style == c->Fmenu_style;
}

void TMenu_customizer::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TMenu_customizer*>(&Dest);
  if (!d || d == this) {
    TMenu_Graphic::AssignTo(Dest);
    return;
  }
  // The base copy runs first, so if it passes through the overridden setters, the action and
  // slices they alter are still replaced by the source's below.
  TMenu_Graphic::AssignTo(Dest);
  d->Fcust_action = Fcust_action;
  d->Ftime_slices->Assign(*Ftime_slices);
  d->Fmenu_style = Fmenu_style;
  d->Foriginal_type = Foriginal_type;
  d->Setsrc_width(src_width());
  d->Setsrc_height(src_height());
  d->Unique_ID = Unique_ID;
  // The qualified call skips this class's Setvalue, which would turn the action just copied into a
  // replacement.
  d->TMenu_Graphic::Setvalue(value());
}

// Extends the base class's list and returns it by value, so ChapterCustomizerProps can append its
// own entries in the same way.
TMenuProps TMenu_customizer::CustomizerProps() {
  using C = TMenu_customizer;
  TMenuProps p = GraphicProps();
  p.push_back(PublishedValue<C>("original_type", &C::original_type, &C::Setoriginal_type));
  p.push_back(PublishedValue<C>("menu_style", &C::menu_style, &C::Setmenu_style));
  p.push_back(PublishedValue<C>("cust_action", &C::cust_action, &C::Setcust_action));
  p.push_back(PublishedObject<C>("time_slices", &C::time_slices));
  return p;
}

const TMenuProps& TMenu_customizer::PublishedProps() const {
  // Built at the first call and then shared by all instances, so the entries must work from the
  // object passed in and hold no state of one.
  static const TMenuProps props = CustomizerProps();
  return props;
}

// Marks only the caption. The picture in value has its own cust_action, so either can be replaced
// without the other.
void TChapter_customizer::Settext_value(const QString& v) {
  Ftext_value = v;
  Ftext_action = SNAPACTION_REPLACE;
}

// Meant to be fed a template's text and picture graphics in turn; each fills its own half and sets
// have_text or have_bg. Other types, such as audio, change nothing.
void TChapter_customizer::Cust_Init(const TMenu_Graphic& Cust) {
  if (Cust.gfx_type() == GT_TEXT) {
    have_text = true;
    // A caption already present wins over the template's. Assigning the field directly keeps
    // template text from being marked as a user replacement, while style and box come from the
    // template in either case.
    if (Ftext_value.isEmpty()) Ftext_value = Cust.value();
    Ftext_style = Cust.Style();
    text_width = Cust.Width();
    text_height = Cust.Height();
  } else if (Cust.gfx_type() == GT_BITMAP || Cust.gfx_type() == GT_VIDEO) {
    have_bg = true;
    if (value().isEmpty()) {
      // The value only: the chapter's own action stays as it is.
      TMenu_Graphic::Setvalue(Cust.value());  // NOLINT(bugprone-parent-virtual-call)
      // Opacity and stream belong to the source, so they are taken only together with the
      // template's value; a picture already chosen keeps its own.
      SetAlpha(Cust.Alpha());
      Setsrc_stream_index(Cust.src_stream_index());
    }
    // From here on the template decides even when the user's picture stays, so the picture is
    // shown with the template's placement, scaling and drawing settings.
    SetStyle(Cust.Style());
    Setgfx_type(Cust.gfx_type());
    ScaleMode = Cust.ScaleMode;
    BitmapAlign = Cust.BitmapAlign;
    DrawMode = Cust.DrawMode;
    OuterColor = Cust.OuterColor;
    CombineMode = Cust.CombineMode;
    WrapMode = Cust.WrapMode;
    SetBounds(Cust.Left(), Cust.Top(), Cust.Width(), Cust.Height());
    Setsrc_loop(Cust.src_loop());
    Setname(Cust.name());
    Setcustomizable(Cust.customizable());
    Setconstant(Cust.constant());
    SetLocale(Cust.Locale());
    Setsrc_width(Cust.src_width());
    Setsrc_height(Cust.src_height());
    Setoriginal_type(Cust.gfx_type());
  }
}

// Needs a chapter customizer on the other side, so one is never equal to a plain customizer, even
// with the same picture.
bool TChapter_customizer::Equal(const TLoadable_element& Src) const {
  const auto* c = dynamic_cast<const TChapter_customizer*>(&Src);
  return c && TMenu_customizer::Equal(Src) && FActive == c->FActive && Ftext_action == c->Ftext_action &&
         Ftext_value == c->Ftext_value && Ftext_style == c->Ftext_style;
}

void TChapter_customizer::AssignTo(TPersistent& Dest) const {
  // The base part is copied even when Dest is a plain customizer; only the chapter fields are then
  // left out. Those are copied field by field, which avoids the marking in Settext_value.
  TMenu_customizer::AssignTo(Dest);
  auto* d = dynamic_cast<TChapter_customizer*>(&Dest);
  if (!d || d == this) return;
  d->have_bg = have_bg;
  d->have_text = have_text;
  d->Ftext_value = Ftext_value;
  d->Ftext_style = Ftext_style;
  d->Ftext_action = Ftext_action;
  d->FActive = FActive;
  d->text_height = text_height;
  d->text_width = text_width;
}

TMenuProps TChapter_customizer::ChapterCustomizerProps() {
  using C = TChapter_customizer;
  TMenuProps p = CustomizerProps();
  p.push_back(PublishedValue<C>(
      "have_bg", [](const C& c) { return c.have_bg; }, [](C& c, bool v) { c.have_bg = v; }));
  p.push_back(PublishedValue<C>(
      "have_text", [](const C& c) { return c.have_text; }, [](C& c, bool v) { c.have_text = v; }));
  p.push_back(PublishedValue<C>("text_action", &C::text_action, &C::Settext_action));
  p.push_back(PublishedValue<C>("text_value", &C::text_value, &C::Settext_value));
  p.push_back(PublishedValue<C>("text_style", &C::text_style, &C::Settext_style));
  p.push_back(PublishedValue<C>(
      "text_width", [](const C& c) { return c.text_width; }, [](C& c, int32_t v) { c.text_width = v; }));
  p.push_back(PublishedValue<C>(
      "text_height", [](const C& c) { return c.text_height; }, [](C& c, int32_t v) { c.text_height = v; }));
  p.push_back(PublishedValue<C>("Active", &C::Active, &C::SetActive));
  return p;
}

const TMenuProps& TChapter_customizer::PublishedProps() const {
  static const TMenuProps props = ChapterCustomizerProps();
  return props;
}

TMenu_Customizers::TMenu_Customizers(TPersistent* Owner)
    : TCollectionOf<TMenu_customizer>(Owner, [](TCollection& c) { return std::make_unique<TMenu_customizer>(&c); }) {}

// Lets the caller decide which class Add creates, for example TChapter_customizer; merge checks at
// run time which kind it has.
TMenu_Customizers::TMenu_Customizers(TPersistent* Owner, TypedFactory ItemClass)
    : TCollectionOf<TMenu_customizer>(Owner, std::move(ItemClass)) {}

// Returns the first match in collection order and leaves aSnap untouched when there is none. It
// compares the original type, so an item whose text was replaced by a picture is still found as a
// text. A style set of 0 accepts any page kind.
bool TMenu_Customizers::Find(EMenuStyles Menu_Styles, EMenuLocation location, EGraphicType gfx_type,
                             TMenu_customizer*& aSnap) const {
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->Location() == location && c->original_type() == gfx_type &&
        (Menu_Styles == 0 || InStyles(Menu_Styles, c->menu_style()))) {
      aSnap = c;
      return true;
    }
  }
  return false;
}

// Ignores the type, so when a text and a picture share page kind, location and param, the one
// standing first is returned.
bool TMenu_Customizers::Find(EMenuStyle kind, EMenuLocation location, int32_t param, TMenu_customizer*& aSnap) const {
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->menu_style() == kind && c->Location() == location && c->param() == param) {
      aSnap = c;
      return true;
    }
  }
  return false;
}

bool TMenu_Customizers::Find(EMenuStyle kind, EMenuLocation location, EGraphicType gfx_type,
                             TMenu_customizer*& aSnap) const {
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->menu_style() == kind && c->Location() == location && c->original_type() == gfx_type) {
      aSnap = c;
      return true;
    }
  }
  return false;
}

bool TMenu_Customizers::Find(EMenuStyle kind, EMenuLocation location, EGraphicType gfx_type, int32_t param,
                             TMenu_customizer*& aSnap) const {
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->menu_style() == kind && c->Location() == location && c->original_type() == gfx_type && c->param() == param) {
      aSnap = c;
      return true;
    }
  }
  return false;
}

bool TMenu_Customizers::Find(const QString& UniqueID, TMenu_customizer*& aSnap) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Unique_ID == UniqueID) {
      aSnap = Items(i);
      return true;
    }
  return false;
}

// Runs backwards so that a deletion does not shift items still to be visited; item 0 has nothing
// before it and stays. For A, B, A, A the last two go and the result is 2.
int TMenu_Customizers::Cleanup() {
  int removed = 0;
  for (int i = Count() - 1; i > 0; --i)
    for (int k = 0; k < i; ++k)
      if (Items(i)->Equal(*Items(k))) {
        Delete(i);
        ++removed;
        // Item i no longer exists after the deletion, so the inner loop must not compare it again.
        break;
      }
  return removed;
}

int TMenu_Customizers::ApplyToAllMenus(const TMenu_customizer& ASnap) {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    // The page kind is deliberately absent from the test: the same item is matched on all kinds of
    // pages. The source itself is skipped and not counted.
    if (c == &ASnap || c->Location() != ASnap.Location() || c->param() != ASnap.param() ||
        c->gfx_type() != ASnap.gfx_type())
      continue;
    c->Setgfx_type(ASnap.gfx_type());
    c->Setcust_action(ASnap.cust_action());
    c->Setsrc_start_pts(ASnap.src_start_pts());
    c->Setsrc_stream_index(ASnap.src_stream_index());
    c->Setvalue(ASnap.value());
    c->SetStyle(ASnap.Style());
    ++n;
  }
  return n;
}

// Passing null for L just counts. Matches are appended to L without clearing it, so several
// queries can collect into one list.
int TMenu_Customizers::GetSnapList(EMenuStyles Menu_Styles, EMenuLocation location, EGraphicType gfx_type,
                                   std::vector<TMenu_customizer*>* L) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->Location() == location && c->original_type() == gfx_type &&
        (Menu_Styles == 0 || InStyles(Menu_Styles, c->menu_style()))) {
      ++n;
      if (L) L->push_back(c);
    }
  }
  return n;
}

int TMenu_Customizers::GetSnapList(EMenuStyles Menu_Styles, EMenuLocation location,
                                   std::vector<TMenu_customizer*>* L) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer* c = Items(i);
    if (c->Location() == location && (Menu_Styles == 0 || InStyles(Menu_Styles, c->menu_style()))) {
      ++n;
      if (L) L->push_back(c);
    }
  }
  return n;
}

// Counts matched pairs, not old entries: the inner loop goes on after a match, so one old entry
// can fill several customizers. If two old entries match the same one, the later wins.
int TMenu_Customizers::merge(const TMenu_Customizers& old) {
  int n = 0;
  for (int i = 0; i < old.Count(); ++i) {
    const TMenu_customizer* o = old.Items(i);
    if (o->cust_action() == SNAPACTION_NOCHANGES) continue;
    for (int k = 0; k < Count(); ++k) {
      TMenu_customizer* c = Items(k);
      if (c->Location() != o->Location() || c->menu_style() != o->menu_style() || c->param() != o->param() ||
          c->original_type() != o->original_type())
        continue;
      c->Setvalue(o->value());
      // A text keeps the style of the present template; other types take over the old style along
      // with their content.
      if (c->original_type() != GT_TEXT) c->SetStyle(o->Style());
      // Must follow Setvalue, which would otherwise leave each carried-over item marked as a
      // replacement whatever its old action was.
      c->Setcust_action(o->cust_action());
      c->Setsrc_stream_index(o->src_stream_index());
      c->Setsrc_start_pts(o->src_start_pts());
      c->Setsrc_loop(o->src_loop());
      const auto* oc = dynamic_cast<const TChapter_customizer*>(o);
      if (auto* cc = dynamic_cast<TChapter_customizer*>(c); cc && oc) {
        cc->Settext_style(oc->text_style());
        cc->Settext_value(oc->text_value());
        // Set after the text for the same reason: Settext_value overwrites the caption's action.
        cc->Settext_action(oc->text_action());
      }
      ++n;
    }
  }
  return n;
}

void TMenu_Customizers::Sort() {
  // The order is worked out on a list of pointers first, because moving items during the sort
  // would change the indexes it relies on.
  std::vector<TMenu_customizer*> order;
  order.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) order.push_back(Items(i));
  const auto key = [](const TMenu_customizer* c) {
    // Packs three keys into one number, overflow weighing most, then type, then page kind. Kind 3,
    // type 1 and an overflow give 3 + 256 + 65536 = 65795, so overflowing captions go last. Kind
    // and type must stay below 256 to keep the fields apart.
    return int64_t{c->menu_style()} + 256 * int64_t{c->original_type()} + 65536 * int64_t{c->Ftext_overflow};
  };
  std::stable_sort(order.begin(), order.end(), [&key](const TMenu_customizer* a, const TMenu_customizer* b) {
    if (key(a) != key(b)) return key(a) < key(b);
    if (a->gfx_type() != b->gfx_type()) return a->gfx_type() > b->gfx_type();
    return a->Location() < b->Location();
  });
  // Index is read afresh for each item, since every move shifts others; positions below i are
  // already final.
  for (int i = 0; i < static_cast<int>(order.size()); ++i) Move(order[static_cast<size_t>(i)]->Index(), i);
}

// Counts groups of the same original type and location, except that texts at the locations in
// single count one by one. Three page titles and five texts at a location outside the set give 3 +
// 1 = 4.
int TMenu_Customizers::nb_groups() const {
  const EMenuLocations single =
      MenuLocations({ML_PAGE_TITLE, ML_PAGE_BACKGROUND, ML_PLAY_EPISODE, ML_PLAY_CHAPTER, ML_SET_AUD, ML_SET_STT});
  int groups = 0;
  // The loops walk the enumerators by number, so a type or location added outside these bounds
  // would not be counted.
  for (int type = GT_TEXT; type <= GT_AUDIO; ++type)
    for (int location = ML_UNSPECIFIED; location <= ML_AUDIO_BULLET; ++location) {
      int members = 0;
      for (int i = 0; i < Count(); ++i)
        members += Items(i)->original_type() == type && Items(i)->Location() == location;
      if (members == 0) continue;
      groups += type == GT_TEXT && InLocations(single, location) ? members : 1;
    }
  return groups;
}

int TMenu_Customizers::Shorten_text() {
  int changed = 0;
  for (int i = 0; i < Count(); ++i) {
    TMenu_customizer& cust = *Items(i);
    const QString original = cust.value();
    const int64_t max = cust.src_start_pts();
    // For a text, src_start_pts serves as the length limit, and 0 or less means no limit. Lengths
    // are QString sizes, that is UTF-16 code units: a limit of 10 cuts 14 units to the first 10.
    if (cust.gfx_type() != GT_TEXT || max <= 0 || original.size() <= max) continue;
    QString shortened = original.left(static_cast<qsizetype>(max));
    // The handler gets the cut text by reference and may reword it; what it leaves there is
    // stored, and storing marks the item as a replacement.
    if (OnShortenText) OnShortenText(*this, original, shortened, static_cast<int>(max));
    cust.Setvalue(shortened);
    ++changed;
  }
  return changed;
}
