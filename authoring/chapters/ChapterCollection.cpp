/*
 * Keeps a list of chapters by start time and tracks the current one as time advances.
 * Insert_chapter, Add_New_Chapter and ModifyChapter sort after a change, because FindChapter
 * searches by halving and playback code looks only at neighbours of Current_Chapter_Index. prepare
 * resets that index and the active marks before a run. Times then go either through switch_needed
 * and SetNext or through Select, and these append automatic chapters when Auto_add_period is set
 * and there is room.
 */
#include "authoring/chapters/ChapterCollection.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "authoring/menu/MenuTemplate.h"

Tchapter::Tchapter(TCollection* Collection) : TChapter_customizer(Collection) {
  Setcust_action(SNAPACTION_REPLACE);
  SetLocation(ML_PLAY_CHAPTER);
  Setmenu_style(MNUS_CHAPTER);
  Setparam(Collection ? Collection->Count() : 0);
  Setgfx_type(GT_VIDEO);
  Setoriginal_type(GT_VIDEO);
  Setsrc_stream_index(-1);
  Settext_action(SNAPACTION_NOCHANGES);
  if (const auto* list = dynamic_cast<const TChapter_collection*>(Collection);
      list && !list->chapter_name_format.isEmpty())
    Settext_value(list->chapter_name_format);
}

// The source start follows only while it equals the start, so a source start set apart is kept.
// The comparison must come before Fstart_pts is overwritten.
void Tchapter::Setstart_pts(int64_t value) {
  if (src_start_pts() == Fstart_pts) Setsrc_start_pts(value);
  Fstart_pts = value;
}

// Moves the start without touching the source start, and drops the real start, which belonged to
// the old position.
void Tchapter::SetStartDirect(int64_t v) {
  Fstart_pts = v;
  Freal_start_pts = NO_TIME;
}

// Numbers count from 1: "<c>/<cc>" for the third of five chapters gives "3/5". Replacing "<c>"
// first is harmless, as "<cc>" does not contain it.
QString Tchapter::final_text_label() const {
  QString text = text_value();
  text.replace(QLatin1String("<c>"), QString::number(Index() + 1));
  // The default caption "Chapter #%d" names the chapter's number too.
  text.replace(QLatin1String("%d"), QString::number(Index() + 1));
  if (Collection()) text.replace(QLatin1String("<cc>"), QString::number(Collection()->Count()));
  return text;
}

// The start goes straight into the field, because Setstart_pts could change the source start as
// well.
void Tchapter::AssignTo(TPersistent& Dest) const {
  TChapter_customizer::AssignTo(Dest);
  auto* d = dynamic_cast<Tchapter*>(&Dest);
  if (!d || d == this) return;
  d->Cell_Id = Cell_Id;
  d->Fstart_pts = Fstart_pts;
  d->Freal_start_pts = Freal_start_pts;
}

const TMenuProps& Tchapter::PublishedProps() const {
  using C = Tchapter;
  static const TMenuProps props = [] {
    TMenuProps p = ChapterCustomizerProps();
    p.push_back(PublishedValue<C>("start_pts", &C::start_pts, &C::Setstart_pts));
    return p;
  }();
  return props;
}

TChapter_collection::TChapter_collection(TPersistent* Owner)
    : TMenu_Customizers(Owner, [](TCollection& c) { return std::make_unique<Tchapter>(&c); }) {}

// Zero means no limit. A smaller limit deletes chapters from the end of the list.
void TChapter_collection::Setmax_chapters(int value) {
  Fmax_chapters = value;
  if (value != 0)
    while (Count() > value) Delete(Count() - 1);
}

// Appends without sorting or checking the limit; both are left to the callers.
Tchapter* TChapter_collection::add_at(int64_t at) {
  Tchapter* c = AddChapter();
  c->Setstart_pts(at);
  return c;
}

void TChapter_collection::Add_first_chapter() {
  if (Count() == 0) add_at(0);
}

// Times are multiples counted from zero, not from the last chapter. With an empty list, three
// steps of 10 s give chapters at 0, 10, 20 and 30 s; with a last chapter at 15 s only 20 and 30
// are added. False means the limit stopped it, and chapters added so far stay.
bool TChapter_collection::Add_Chapters(int Number, int64_t EachMicroSecond) {
  int64_t last = 0;
  if (Count() == 0)
    add_at(0);
  else
    last = Chapters(Count() - 1)->start_pts();
  for (int n = 1; n <= Number; ++n) {
    if (Fmax_chapters > 0 && Count() >= Fmax_chapters) return false;
    const int64_t t = n * EachMicroSecond;
    if (t > last) add_at(t);
  }
  return true;
}

Tchapter* TChapter_collection::Insert_chapter(int64_t AtMicroSecond) {
  if ((Fmax_chapters > 0 && Count() >= Fmax_chapters) || AtMicroSecond <= 0) return nullptr;
  Tchapter* c = add_at(AtMicroSecond);
  Sort();
  return c;
}

// Needs a sorted list. On a miss, item is the first later chapter, or the last one if none is
// later: with starts 0, 10, 20, the value 15 gives 20 and 25 also gives 20. An empty list gives
// null.
bool TChapter_collection::FindChapter(Tchapter*& item, int64_t value) const {
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    item = Chapters(mid);
    if (item->start_pts() < value)
      lo = mid + 1;
    else if (item->start_pts() > value)
      hi = mid - 1;
    else
      return true;
  }
  item = Count() > 0 ? Chapters(std::min(lo, Count() - 1)) : nullptr;
  return false;
}

// Does not always add: an exact match returns the existing chapter, and a full list returns
// whatever FindChapter settled on.
Tchapter* TChapter_collection::Add_New_Chapter(int64_t atMicrosecond) {
  Tchapter* found = nullptr;
  const bool exact = FindChapter(found, atMicrosecond);
  // An empty list has nothing to search: the chapter is simply added.
  if (Fmax_chapters > 0 && Count() >= Fmax_chapters) return found;
  if (exact) return found;
  Tchapter* c = add_at(atMicrosecond);
  Sort();
  return c;
}

// Sorting can move the chapter, so the caller gets its new index, or -1 if the given one had no
// chapter.
int TChapter_collection::ModifyChapter(int Index, int64_t NewTime) {
  Tchapter* c = Chapters(Index);
  if (!c) return -1;
  c->Setstart_pts(NewTime);
  Sort();
  return c->Index();
}

// Swaps contents, not objects: a pointer held to either chapter sees the other's data afterwards.
void TChapter_collection::Exchange(int I1, int I2) {
  if (!Chapters(I1) || !Chapters(I2)) return;
  Tchapter tmp;
  tmp.Assign(*Chapters(I1));
  Chapters(I1)->Assign(*Chapters(I2));
  Chapters(I2)->Assign(tmp);
}

// The order is worked out on pointers first, since each Move shifts indices; Index() is therefore
// asked afresh every time. Chapters with equal starts keep their order.
void TChapter_collection::Sort() {
  std::vector<Tchapter*> order;
  order.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) order.push_back(Chapters(i));
  std::stable_sort(order.begin(), order.end(),
                   [](const Tchapter* a, const Tchapter* b) { return a->start_pts() < b->start_pts(); });
  for (int i = 0; i < static_cast<int>(order.size()); ++i) Move(order[static_cast<size_t>(i)]->Index(), i);
}

// Cuts a time span out. With starts 0, 10, 20, 30, removing 15 from 10 deletes 10 and 20 and moves
// 30 to 15. The loop starts at 1, so the first chapter stays, and i does not advance after a
// Delete because the next chapter slides into its place.
int TChapter_collection::Remove_chapters(int64_t FromMicroSecond, int64_t Duration) {
  const int64_t end = FromMicroSecond + Duration;
  int removed = 0;
  for (int i = 1; i < Count();) {
    Tchapter* c = Chapters(i);
    if (c->start_pts() < end && c->start_pts() >= FromMicroSecond) {
      Delete(i);
      ++removed;
    } else {
      if (c->start_pts() >= end) c->SetStartDirect(c->start_pts() - Duration);
      ++i;
    }
  }
  return removed;
}

// Appends a copy of the current chapter moved on by Auto_add_period, time slices included. Without
// a current chapter it returns a plain new one.
Tchapter* TChapter_collection::automatic_chapter() {
  const Tchapter* from = Current_chapter();
  Tchapter* c = AddChapter();
  if (!from) return c;
  from->AssignTo(*c);
  c->Setstart_pts(from->start_pts() + Auto_add_period);
  c->time_slices().offset_time_slices(Auto_add_period);
  return c;
}

void TChapter_collection::prepare() {
  if (Count() == 0) add_at(0);
  for (int i = 0; i < Count(); ++i) {
    Tchapter* c = Chapters(i);
    // Ids already set are kept; missing ones follow the position, 257 for the first chapter and
    // 258 for the second.
    if (c->Cell_Id < 1) c->Cell_Id = i + 257;
    c->Setreal_start_pts(NO_TIME);
    c->SetActive(false);
  }
  Current_Chapter_Index = 0;
}

// True means that run_chapter has yet to be started, and the index then stays where it was;
// SetNext is what advances it. The step back for an earlier pts is at most one chapter per call.
bool TChapter_collection::switch_needed(int64_t pts, Tchapter*& run_chapter) {
  if (Count() == 0) return false;
  if (Current_Chapter_Index > 0 && Current_chapter()->start_pts() > pts) --Current_Chapter_Index;
  int i = Current_Chapter_Index;
  while (i < Count() - 1 && Chapters(i + 1)->start_pts() <= pts) ++i;
  Tchapter* c = Chapters(i);
  if (!c->Active()) {
    run_chapter = c;
    return true;
  }
  // The comparison is strict: with a start of 0 and a period of 300, a pts of 300 adds nothing and
  // 301 does.
  if (Auto_add_period != NO_TIME && c->start_pts() + Auto_add_period < pts && has_room()) {
    run_chapter = automatic_chapter();
    return true;
  }
  Current_Chapter_Index = i;
  run_chapter = c;
  return false;
}

Tchapter* TChapter_collection::SetNext(int64_t vobu_start_pts, bool& new_chapter) {
  new_chapter = Current_Chapter_Index >= Count() - 1 && Auto_add_period != NO_TIME && has_room();
  if (new_chapter) automatic_chapter();
  if (Count() == 0) return nullptr;
  // At the end of the list the index stays on the last chapter, which then gets the new real
  // start.
  Current_Chapter_Index = std::min(Current_Chapter_Index + 1, Count() - 1);
  Tchapter* c = Current_chapter();
  c->Setreal_start_pts(vobu_start_pts);
  c->SetActive(true);
  return c;
}

bool TChapter_collection::InNewChapter(int64_t vobu_start_pts) const {
  if (Current_Chapter_Index >= Count() - 1) return false;
  if (Current_Chapter_Index < 0) return true;
  // The next chapter counts as reached slightly early: with a start of 100000, 64001 is inside and
  // 64000 is not.
  return Chapters(Current_Chapter_Index + 1)->start_pts() - 36000 < vobu_start_pts;
}

// Unlike switch_needed, this moves the index and activates the chapter itself. With
// can_select_inactive false it stops before the first inactive chapter and adds none.
Tchapter* TChapter_collection::Select(int64_t pts, bool can_select_inactive) {
  if (Count() == 0) return nullptr;
  if (Current_Chapter_Index > 0 && Current_chapter()->start_pts() > pts) --Current_Chapter_Index;
  while (Current_Chapter_Index < Count() - 1 && Chapters(Current_Chapter_Index + 1)->start_pts() <= pts &&
         (can_select_inactive || Chapters(Current_Chapter_Index + 1)->Active()))
    ++Current_Chapter_Index;
  Tchapter* ch = Current_chapter();
  if (can_select_inactive && Current_Chapter_Index == Count() - 1 && Auto_add_period != NO_TIME &&
      ch->start_pts() + Auto_add_period < pts && has_room())
    ch = automatic_chapter();
  ch->SetActive(true);
  // Keeps the earliest pts seen for the chapter, so going back within it can only lower the real
  // start.
  ch->Setreal_start_pts(ch->real_start_pts() == NO_TIME ? pts : std::min(ch->real_start_pts(), pts));
  return ch;
}

// Template graphics are handed out in rotation: with two texts, five chapters get 0, 1, 0, 1, 0.
// The result is false if there are no chapters or the template has neither kind.
bool TChapter_collection::Apply_template(const TMenu_Template& Tmpl) {
  std::vector<TMenu_Graphic*> texts, videos;
  Tmpl.pages().listgraphics(MNUS_CHAPTER, ML_PLAY_CHAPTER, GT_TEXT, texts, false);
  Tmpl.pages().listgraphics(MNUS_CHAPTER, ML_PLAY_CHAPTER, GT_VIDEO, videos, false);
  bool any = false;
  for (int i = 0; i < Count(); ++i) {
    Tchapter* c = Chapters(i);
    if (!texts.empty()) {
      c->Cust_Init(*texts[static_cast<size_t>(i) % texts.size()]);
      any = true;
    } else {
      c->have_text = false;
    }
    c->SetLocation(ML_PLAY_CHAPTER);
    c->Setmenu_style(MNUS_CHAPTER);
    c->Setparam(i);
    if (!videos.empty()) {
      c->Cust_Init(*videos[static_cast<size_t>(i) % videos.size()]);
      any = true;
    } else {
      c->have_bg = false;
    }
  }
  return any;
}

void TChapter_collection::AssignTo(TPersistent& Dest) const {
  auto* d = dynamic_cast<TChapter_collection*>(&Dest);
  if (!d || d == this) return;
  d->Auto_add_period = Auto_add_period;
  d->chapter_name_format = chapter_name_format;
  // Written to the field directly, since the setter would delete chapters of the destination.
  d->Fmax_chapters = Fmax_chapters;
  TCollection::AssignTo(Dest);
}

const TMenuProps& TChapter_collection::PublishedProps() const {
  using C = TChapter_collection;
  // The period and name format are plain stores, whereas max_chapters goes through its setter and
  // can shorten the list.
  static const TMenuProps props{PublishedValue<C>(
                                    "Auto_add_period", [](const C& c) { return c.Auto_add_period; },
                                    [](C& c, int64_t v) { c.Auto_add_period = v; }),
                                PublishedValue<C>(
                                    "chapter_name_format", [](const C& c) { return c.chapter_name_format; },
                                    [](C& c, const QString& v) { c.chapter_name_format = v; }),
                                PublishedValue<C>("max_chapters", &C::max_chapters, &C::Setmax_chapters)};
  return props;
}
