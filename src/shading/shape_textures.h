#pragma once
// The textures of the shapes that carry more than one: the elements of blobs and isoblobs,
// the components of a CSG object with cutaway textures, and the opacity those textures
// give blobs and meshes.
struct Blob;
struct CSG;
struct Isoblob;
struct Mesh;
struct Texture;
struct Vector;

// The textures of the elements around a world point, weighted by field strength and
// normalised to sum 1, written to the current shading lists; returns their number.
int Determine_Blob_Textures(const Blob* blob, const Vector& point, Texture*** textures, double** weights);
int Determine_Isoblob_Textures(const Isoblob* isoblob, const Vector& point, Texture*** textures, double** weights);
// Cutaway textures: the textures of the components of csg that contain point, each with
// the same weight, written to the current shading level's lists; returns their count.
int Determine_CSG_Textures(const CSG* csg, const Vector& point, Texture*** textures, double** weights);

// Sets or clears OPAQUE_FLAG from the object's texture and its elements' textures.
void Test_Blob_Opacity(Blob* blob);
void Test_Mesh_Opacity(Mesh* mesh);
