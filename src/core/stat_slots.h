#pragma once
// Indexes into Stats of the counters that the object framework and the bounding-box
// traversal keep.
enum StatSlot : int {
  BOUNDING_OBJECT_TESTS = 7,
  BOUNDING_OBJECT_SUCCEEDED = 8,
  CLIPPING_OBJECT_TESTS = 9,
  CLIPPING_OBJECT_SUCCEEDED = 10,
  ISTACK_OVERFLOWS = 11,
  BOUNDING_BOX_TESTS = 108,
  BOUNDING_BOX_SUCCEEDED = 109,
};
