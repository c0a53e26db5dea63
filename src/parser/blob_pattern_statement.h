#pragma once
// The bodies of the blob and blob_pigment patterns: "{" components, threshold and
// max_density "}".  The caller has given the record its kind and checked the edition.
struct TPATTERN;

void Parse_Blob_Pattern(TPATTERN* tpat);
