#pragma once
// The scene frame parse: scene file to Frame, with the statement routines every statement
// parser shares.
void Parse_Scene_Frame();
void Destroy_Frame_Contents(int destroy_all);
void Init_Frame_Defaults();
void Expect_Open_Brace();
// As Expect_Open_Brace, for a block whose keyword is not the current token (it was read
// earlier, or the block has none of its own): a missing "}" later names that keyword.
void Expect_Open_Brace_Of(int keyword);
void Expect_Close_Brace();
void Skip_Optional_Comma();
void Skip_Optional_Semicolon();
void Parse_Float_List(int maximum, int* count);
void Parse_Frame_Items();
struct SceneObject;
void Add_Object_To_Frame(SceneObject* object);

constexpr int BRACE_STACK_SIZE = 200;
constexpr int FLOAT_LIST_SIZE = 100;
extern int* BraceStack;
extern int BraceTop;
extern short CheckPigmentType;
extern int MotionBlurInScene;
extern double FloatList[FLOAT_LIST_SIZE];
struct Camera;
struct Texture;
extern Camera* DefaultCamera;
// The plain texture objects without one receive a copy of (a fresh pigment and finish,
// no normal); #default changes it.  It lives for one parse.
extern Texture* DefaultTexture;
Texture* Create_Default_Texture();
void Destroy_Default_Texture();
