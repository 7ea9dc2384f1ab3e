/*
 * Implements action events, silence regions and the manager that keeps both in reference-counted
 * lists. Each event stores either a millisecond time or a sample position, flagged by bySample_,
 * and derives the other unit from its own sample rate on demand; the manager pushes its rate to
 * every event it holds. Additions insert at a point found by binary search over the current order,
 * events by the unit they are added by and regions by start sample. Searches fill a shared view
 * that the next search of the same kind clears, and removals drop an item from that view before
 * deleting it.
 */
#include "audio/model/ActionEvent.h"

#include <climits>
#include <cmath>

namespace {

// Truncates toward zero into the target range; values beyond it stick at its ends.
int ClampToInt(long double v) {
    // The test is true for NaN and for values at or below INT_MIN; NaN is the one value unequal to
    // itself, so it maps to 0 while the rest clamp to INT_MIN.
    if (!(v > INT_MIN)) return v != v ? 0 : INT_MIN;
    // Compared in long double, so INT_MAX and anything above it returns before the cast could
    // overflow.
    if (v >= static_cast<long double>(INT_MAX)) return INT_MAX;
    // Truncation rounds toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::trunc(v));
}

// Same clamping for unsigned 32-bit: zero, negatives and NaN give 0, values at or above UINT32_MAX
// give UINT32_MAX.
uint32_t ClampToU32(long double v) {
    if (!(v > 0)) return 0;
    if (v >= static_cast<long double>(UINT32_MAX)) return UINT32_MAX;
    return static_cast<uint32_t>(std::trunc(v));
}

}  // namespace

// ---- C_ActionEvent ----------------------------------------------------------------------

C_ActionEvent::C_ActionEvent(int mainIndex, int timeMs, const char* name, int subIndex, int rate)
    : mainIndex_(mainIndex), timeMs_(timeMs), name_(name), subIndex_(subIndex), rate_(rate) {}

// Copies every field including the storage mode, but both bases are default-constructed rather
// than copied.
C_ActionEvent::C_ActionEvent(const C_ActionEvent& other)
    : C_CUItem(),
      I_ActionEvent(),
      mainIndex_(other.mainIndex_),
      timeMs_(other.timeMs_),
      samplePos_(other.samplePos_),
      name_(other.name_),
      subIndex_(other.subIndex_),
      rate_(other.rate_),
      userValue_(other.userValue_),
      bySample_(other.bySample_) {}

int C_ActionEvent::GetId() { return id; }

int C_ActionEvent::GetTimeMs() {
    // A time-stored event answers its stored value unchanged, whatever the rate.
    if (!bySample_) return timeMs_;
    // Without a rate a position has no time; 0 keeps such events at the start of time order.
    uint32_t rate = static_cast<uint32_t>(rate_);
    if (rate == 0) return 0;
    // The rate is read as unsigned and the product formed in long double before clamping. Example:
    // sample 4000 at 16000 Hz gives 4000 * 1000 / 16000 = 250 ms.
    return ClampToInt(static_cast<long double>(samplePos_) * 1000.0L / rate);
}

// Switches the event to time storage; samplePos_ keeps its old value but is not read again until
// SetSamplePos.
void C_ActionEvent::SetTimeMs(int timeMs) {
    timeMs_ = timeMs;
    bySample_ = 0;
}

uint32_t C_ActionEvent::GetSamplePos() {
    if (bySample_) return samplePos_;
    // Example: 250 ms at 16000 Hz gives 16000 * 250 / 1000 = 4000; a negative time gives 0 through
    // ClampToU32.
    return ClampToU32(static_cast<long double>(static_cast<uint32_t>(rate_)) * timeMs_ / 1000.0L);
}

// Switches to sample storage; timeMs_ is kept but no longer read by GetTimeMs.
void C_ActionEvent::SetSamplePos(uint32_t samplePos) {
    samplePos_ = samplePos;
    bySample_ = 1;
}

int C_ActionSilenceRegion::GetId() { return id; }

// ---- C_ActionEventMgr -------------------------------------------------------------------

C_ActionEventMgr::C_ActionEventMgr()
    : events_(new EventList),
      found_(new C_ItemView<I_ActionEvent>),
      regions_(new RegionList),
      foundRegions_(new C_ItemView<I_ActionSilenceRegion>) {}

// Delegating first creates the four empty lists; each event is cloned and appended in the source's
// order without re-sorting.
C_ActionEventMgr::C_ActionEventMgr(const C_ActionEventMgr& other) : C_ActionEventMgr() {
    for (int i = 0; i < other.events_->GetCount(); ++i) {
        auto* copy = new C_ActionEvent(*static_cast<C_ActionEvent*>(other.events_->GetAt(i)));
        events_->Add(copy);
    }
}

// Clearing deletes every event and region and empties both views before the manager drops its one
// reference to each list, so a list a caller still holds survives empty.
C_ActionEventMgr::~C_ActionEventMgr() {
    ClearEvents();
    ClearSilenceRegions();
    events_->Release();
    found_->Release();
    regions_->Release();
    foundRegions_->Release();
}

C_ActionEvent* C_ActionEventMgr::EventAt(int index) { return events_->ItemAt(index); }

I_ActionEvent* C_ActionEventMgr::Place(C_ActionEvent* event, int index) {
    // An index at or past the end appends; otherwise InsertAt puts the event before the one now at
    // that index.
    int ok = index >= events_->GetCount() ? events_->Add(event) : events_->InsertAt(index, event);
    if (!ok) {
        delete event;
        return nullptr;
    }
    return event;
}

I_ActionEvent* C_ActionEventMgr::AddEventByTime(int mainIndex, int timeMs, const char* name, int subIndex) {
    auto* event = new C_ActionEvent(mainIndex, timeMs, name, subIndex, rate_);
    const uint32_t t = static_cast<uint32_t>(timeMs);
    const int count = events_->GetCount();
    // Times are compared as unsigned 32-bit values. An event at or after the last one appends, so
    // equal times at the tail keep insertion order.
    if (count == 0 || t >= static_cast<uint32_t>(EventAt(count - 1)->GetTimeMs())) return Place(event, count);
    // The search narrows to the first event whose time is not below t. Example: times 100, 200,
    // 300 and t = 150: mid 1 (200) is above, hi = 1; mid 0 (100) is below, lo = 1; the event is
    // inserted at 1.
    int lo = 0, hi = count - 1;
    while (lo != hi) {
        int mid = (lo + hi) / 2;
        uint32_t at = static_cast<uint32_t>(EventAt(mid)->GetTimeMs());
        if (at == t) {
            // An exact match stops at whichever equal event mid landed on, not necessarily the
            // first of the run.
            lo = mid;
            break;
        }
        if (at < t) lo = mid + 1;
        else hi = mid;
    }
    return Place(event, lo);
}

I_ActionEvent* C_ActionEventMgr::AddEventBySamplePos(int mainIndex, uint32_t samplePos, const char* name,
                                                     int subIndex) {
    // The time 0 is replaced at once: SetSamplePos switches the event to sample storage.
    auto* event = new C_ActionEvent(mainIndex, 0, name, subIndex, rate_);
    event->SetSamplePos(samplePos);
    const int count = events_->GetCount();
    if (count == 0 || samplePos >= EventAt(count - 1)->GetSamplePos()) return Place(event, count);
    int lo = 0, hi = count - 1;
    while (lo != hi) {
        int mid = (lo + hi) / 2;
        uint32_t at = EventAt(mid)->GetSamplePos();
        if (at == samplePos) {
            lo = mid;
            break;
        }
        if (at < samplePos) lo = mid + 1;
        else hi = mid;
    }
    while (lo > 0 && EventAt(lo - 1)->GetSamplePos() == samplePos) --lo;
    // The loop before this line walks back over equal sample positions, so a new event lands
    // before all events with its position.
    return Place(event, lo);
}

// Removing the event from found_ first keeps the last search result from holding the deleted
// pointer; 0 means no event had the id.
int C_ActionEventMgr::RemoveEvent(int id) {
    I_ActionEvent* taken = events_->RemoveByID(id);
    if (!taken) return 0;
    found_->Remove(taken);
    delete static_cast<C_ActionEvent*>(taken);
    return 1;
}

void C_ActionEventMgr::ClearEvents() {
    found_->Clear();
    for (int i = 0; i < events_->GetCount(); ++i) delete EventAt(i);
    events_->RemoveAll();
}

I_ActionEvent* C_ActionEventMgr::FindEvent(int id) { return events_->FindByID(id); }

// A linear scan over derived times; the returned view belongs to the manager and is refilled by
// each event search.
I_CUList<I_ActionEvent>* C_ActionEventMgr::FindEventsByTime(int timeMs) {
    found_->Clear();
    for (int i = 0; i < events_->GetCount(); ++i)
        if (EventAt(i)->GetTimeMs() == timeMs) found_->Append(EventAt(i));
    return found_;
}

// Shares found_ with the other event searches, so calling one replaces the results of another.
I_CUList<I_ActionEvent>* C_ActionEventMgr::FindEventsByMainIndex(int mainIndex) {
    found_->Clear();
    for (int i = 0; i < events_->GetCount(); ++i)
        if (EventAt(i)->GetMainIndex() == mainIndex) found_->Append(EventAt(i));
    return found_;
}

// The binary search relies on events being in sample order; a hit is widened both ways to the
// whole run. Example: positions 0, 8000, 8000, 12000, searching 8000: mid 1 hits, last grows to 2,
// two events are returned.
I_CUList<I_ActionEvent>* C_ActionEventMgr::FindEventsBySamplePos(uint32_t samplePos) {
    found_->Clear();
    int lo = 0, hi = events_->GetCount() - 1, hit = -1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        uint32_t at = EventAt(mid)->GetSamplePos();
        if (at == samplePos) {
            hit = mid;
            break;
        }
        if (at < samplePos) lo = mid + 1;
        else hi = mid - 1;
    }
    // No hit answers the view emptied above.
    if (hit < 0) return found_;
    int first = hit, last = hit;
    while (first > 0 && EventAt(first - 1)->GetSamplePos() == samplePos) --first;
    while (last + 1 < events_->GetCount() && EventAt(last + 1)->GetSamplePos() == samplePos) ++last;
    for (int i = first; i <= last; ++i) found_->Append(EventAt(i));
    return found_;
}

I_CUList<I_ActionEvent>* C_ActionEventMgr::GetEventList() { return events_; }

int C_ActionEventMgr::AppendEvents(I_CUList<I_ActionEvent>* list) {
    if (!list) return 0;
    // Take the items first: the list may be this manager's own, which grows while we add.
    std::vector<I_ActionEvent*> source;
    for (int i = 0; i < list->GetCount(); ++i)
        if (I_ActionEvent* e = list->GetAt(i)) source.push_back(e);
    for (I_ActionEvent* e : source)
        if (!AddEventByTime(e->GetMainIndex(), e->GetTimeMs(), e->GetName(), e->GetSubIndex())) return 0;
    return 1;
}

// Every event takes the new rate, so derived values change at once: a time-stored event reports a
// new sample position and a sample-stored one a new time.
void C_ActionEventMgr::SetSampleRate(int rate) {
    if (rate == rate_) return;
    rate_ = rate;
    for (int i = 0; i < events_->GetCount(); ++i) EventAt(i)->SetSampleRate(rate);
}

// Regions are kept ordered by start with the same search as AddEventByTime; a start at or after
// the last region's appends.
I_ActionSilenceRegion* C_ActionEventMgr::AddSilenceRegion(uint32_t start, uint32_t length) {
    auto* region = new C_ActionSilenceRegion(start, length);
    const int count = regions_->GetCount();
    int at = count;
    if (count > 0 && start < regions_->GetAt(count - 1)->GetStart()) {
        int lo = 0, hi = count - 1;
        while (lo != hi) {
            int mid = (lo + hi) / 2;
            uint32_t s = regions_->GetAt(mid)->GetStart();
            if (s == start) {
                lo = mid;
                break;
            }
            if (s < start) lo = mid + 1;
            else hi = mid;
        }
        at = lo;
    }
    int ok = at >= count ? regions_->Add(region) : regions_->InsertAt(at, region);
    if (!ok) {
        delete region;
        return nullptr;
    }
    return region;
}

// Same order as RemoveEvent: forget the region in the view, then delete it.
int C_ActionEventMgr::RemoveSilenceRegion(int id) {
    I_ActionSilenceRegion* taken = regions_->RemoveByID(id);
    if (!taken) return 0;
    foundRegions_->Remove(taken);
    delete static_cast<C_ActionSilenceRegion*>(taken);
    return 1;
}

void C_ActionEventMgr::ClearSilenceRegions() {
    foundRegions_->Clear();
    // The cast deletes through the concrete type, since the list answers interface pointers.
    for (int i = 0; i < regions_->GetCount(); ++i) delete static_cast<C_ActionSilenceRegion*>(regions_->GetAt(i));
    regions_->RemoveAll();
}

I_ActionSilenceRegion* C_ActionEventMgr::FindSilenceRegion(int id) { return regions_->FindByID(id); }

// A linear scan; each region search replaces the previous result in foundRegions_.
I_CUList<I_ActionSilenceRegion>* C_ActionEventMgr::FindSilenceRegionsByStart(uint32_t start) {
    foundRegions_->Clear();
    for (int i = 0; i < regions_->GetCount(); ++i)
        if (regions_->GetAt(i)->GetStart() == start) foundRegions_->Append(regions_->GetAt(i));
    return foundRegions_;
}

I_CUList<I_ActionSilenceRegion>* C_ActionEventMgr::GetSilenceRegionList() { return regions_; }

int C_ActionEventMgr::AppendSilenceRegions(I_CUList<I_ActionSilenceRegion>* list) {
    if (!list) return 0;
    std::vector<I_ActionSilenceRegion*> source;
    for (int i = 0; i < list->GetCount(); ++i)
        if (I_ActionSilenceRegion* r = list->GetAt(i)) source.push_back(r);
    for (I_ActionSilenceRegion* r : source)
        if (!AddSilenceRegion(r->GetStart(), r->GetLength())) return 0;
    return 1;
}
