#pragma once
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
  for (long start = n / 2 - 1; start >= 0; start--) sift_down(start, n);
  for (long end = n - 1; end > 0; end--) {
    T t = a[0];
    a[0] = a[end];
    a[end] = t;
    sift_down(0, end);
  }
}
