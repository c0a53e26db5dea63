#pragma once
// A fixture that reads one object statement from scene text through the tokenizer, as the
// scene parse would (with a default texture and the blob and mesh queues in place), and
// checks that every test leaves no tracked block behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_support.h"
#include "shapes/blob.h"
#include "shapes/mesh.h"

constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";

class StatementReader : public ShapeTest {
 protected:
  void SetUp() override {
    ShapeTest::SetUp();
    Options.Engine_Initialised = 0;
    Init_Engine_Once();
    engine_blocks_ = Mem_Live_Count();
  }
  void TearDown() override {
    Free_Blob_Queue();
    Free_Mesh_Queue();
    Free_Istacks();
    EXPECT_EQ(Mem_Live_Count(), engine_blocks_) << "the statements left tracked blocks alive";
    Mem_Release_All();
    Options.Engine_Initialised = 0;
    ShapeTest::TearDown();
  }
  // Reads one object statement from the text (after an optional edition line).
  SceneObject* parse(const std::string& text) {
    dir_.write("t.kln", text);
    set_option_defaults();
    Options.LanguageVersion = 310;
    std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
    Open_Scene_Input();
    BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
    BraceTop = 0;
    Options.Stage = STAGE_PARSING;
    DefaultTexture = Create_Default_Texture();
    SceneObject* object = Parse_Any_Object();
    Destroy_Default_Texture();
    MEM_FREE(BraceStack);
    BraceStack = nullptr;
    Close_Scene_Input(1);
    Free_Random_Streams();
    Options.Stage = STAGE_RENDERING;
    return object;
  }
  // The fatal text of a statement that must fail; the engine's exit releases everything.
  std::string fatal_of(const std::string& text) {
    const std::string message = Fatal_Text_Of([&] { parse(text); });
    engine_blocks_ = 0;
    return message;
  }
  ScopedTempDir dir_;
  long engine_blocks_ = 0;
};
