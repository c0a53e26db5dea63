#pragma once
// Builds the heap and takes its largest out to the end, one at a time, with the sift given.
template <class T, class Sift>
void heap_sort_with(T* a, long n, Sift sift_down) {
  for (long start = n / 2 - 1; start >= 0; start--) sift_down(start, n);
  for (long end = n - 1; end > 0; end--) {
    T t = a[0];
    a[0] = a[end];
    a[end] = t;
    sift_down(0, end);
  }
}

// An in-place heap sort for the tree builders: it allocates nothing and never indexes
// outside the range, whatever the comparison does with NaN or near-equal keys.
template <class T, class Less>
void Heap_Sort(T* a, long n, Less less) {
  auto sift_down = [&](long root, long end) {
    for (;;) {
      long child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && less(a[child], a[child + 1])) child++;
      if (!less(a[root], a[child])) return;
      T t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    }
  };
  heap_sort_with(a, n, sift_down);
}

// The same sort, leaving equal elements in the same order as Heap_Sort, in fewer comparisons,
// for a comparison that is a strict weak order (no NaN).  Heap_Sort's sift takes a path that
// depends only on the siblings along it (the larger one, the left one when equal) and stops
// where the sifted element is not less than the next one on the path; a heap's path never
// rises, so that place can be found from the bottom of the path, which is where the sifted
// element mostly belongs.
//
// In a heap larger than the caches the steps of the descent wait on memory: there it takes
// two steps at a time where both children have two children of their own, comparing the next
// step's two candidates while it compares this step's, and asks for the elements further
// down meanwhile.  (In the caches the extra comparisons cost more than they save.)
template <bool Large, class T, class Less>
void heap_sort_bottom_up(T* a, long n, Less less) {
  auto sift_down = [&](long root, long end) {
    // The bottom of the path.
    long j = root;
    for (;;) {
      const long child = 2 * j + 1;
      const long grandchild = 2 * child + 1;
      if (Large && grandchild + 3 < end) {
        if (4 * grandchild + 14 < end) {
          __builtin_prefetch(a + 4 * grandchild + 3);
          __builtin_prefetch(a + 4 * grandchild + 14);
        }
        const long if_left = grandchild + (less(a[grandchild], a[grandchild + 1]) ? 1 : 0);
        const long if_right = grandchild + 2 + (less(a[grandchild + 2], a[grandchild + 3]) ? 1 : 0);
        j = less(a[child], a[child + 1]) ? if_right : if_left;  // free of branches
      } else if (child + 1 < end) {
        j = child + (less(a[child], a[child + 1]) ? 1 : 0);
      } else {
        if (child < end) j = child;
        break;
      }
    }
    const T x = a[root];
    // Up to the deepest place where x is less than every path element above it and below
    // root: x < a[j] holds for a prefix of the path.
    while (j != root && !less(x, a[j])) j = (j - 1) / 2;
    // Move the path elements from root's child down to j up one place, x to j.
    T carried = x;
    while (j != root) {
      T t = a[j];
      a[j] = carried;
      carried = t;
      j = (j - 1) / 2;
    }
    a[root] = carried;
  };
  heap_sort_with(a, n, sift_down);
}

template <class T, class Less>
void Heap_Sort_Bottom_Up(T* a, long n, Less less) {
  if (static_cast<unsigned long>(n) * sizeof(T) > (512ul << 10)) heap_sort_bottom_up<true>(a, n, less);
  else heap_sort_bottom_up<false>(a, n, less);
}
