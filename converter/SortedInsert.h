// The insertion rule every sorted list of the project statistics shares: a new entry that is
// not greater than the first goes first (so it lands before equal entries there), one greater
// than the last is appended, anything else is placed by halving between the first and the last.
#pragma once

// The index at which a new entry goes (count: append). greaterAt(i) says whether the new entry
// is greater than entry i.
template <class GreaterAt>
int SortedInsertIndex(int count, GreaterAt greaterAt);

// The halving step between low and high, expecting entry[low] < new <= entry[high]: the index
// the new entry takes.
template <class GreaterAt>
int InsertBetweenIndex(int low, int high, GreaterAt greaterAt) {
    while (high != low + 1 && high > low) {
        int mid = (low + high) / 2;
        if (greaterAt(mid)) low = mid;
        else high = mid;
    }
    return high;
}

template <class GreaterAt>
int SortedInsertIndex(int count, GreaterAt greaterAt) {
    if (count == 0) return 0;
    if (!greaterAt(0)) return 0;
    if (greaterAt(count - 1)) return count;
    return InsertBetweenIndex(0, count - 1, greaterAt);
}
