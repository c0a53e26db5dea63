#include "image/df3.h"

#include "image_test_support.h"

namespace image_test {
namespace {

class Df3Test : public HandleTest {
 protected:
  // Options as the frame driver leaves them for frames first .. last of an animation whose
  // frames are given as given_first .. given_last.
  void animation(int given_first, int given_last, int first, int last) {
    Options.Animation = 1;
    Options.Given_Initial_Frame = given_first;
    Options.Given_Final_Frame = given_last;
    Options.Initial_Frame = first;
    Options.Final_Frame = last;
  }
  // Renders one frame whose every pixel has the given colour, line by line from the top
  // line, except the first pixel: white on the top line, black below.
  void render_frame(int frame, int w, int h, const Colour& c) {
    Options.Frame_Number = frame;
    ImageFileHandle* handle = make(Get_DF3_File_Handle);
    int width = w, height = h;
    ASSERT_EQ(handle->Open_File(handle, path("d.df3").c_str(), &width, &height, 0, IMAGE_WRITE), 1);
    Row row(static_cast<size_t>(w), c);
    for (int y = 0; y < h; y++) {
      row[0] = y == 0 ? rgb(1, 1, 1) : rgb(0, 0, 0);
      handle->Write_Line(handle, row.data(), y);
    }
    handle->Close_File(handle);
  }
};

TEST_F(Df3Test, SlicesOfAnAnimation) {
  animation(1, 3, 1, 3);
  for (int frame = 1; frame <= 3; frame++) render_frame(frame, 4, 2, rgb(1, 0, 0));
  const Bytes b = file_bytes(path("d.df3"));
  ASSERT_EQ(b.size(), 30u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0, 4, 0, 2, 0, 3}));
  for (int z = 0; z < 3; z++) {
    const size_t slice = 6 + 8 * z;
    // Slice row 1 holds image line 0 (the top), row 0 holds line 1.
    EXPECT_EQ(Bytes(b.begin() + slice + 4, b.begin() + slice + 8), (Bytes{255, 76, 76, 76}));
    EXPECT_EQ(Bytes(b.begin() + slice, b.begin() + slice + 4), (Bytes{0, 76, 76, 76}));
  }
  EXPECT_NE(captured().debug.find("ActualInitFrame = 1\nInitFrame = 1\nSubsetStartFrame = -1\nSubsetEndFrame = -1\n"
                                  "ActualFinalFrame = 3\nFinalFrame = 3\nFrames = 3\n"),
            std::string::npos)
      << captured().debug;
}

TEST_F(Df3Test, SecondFrameFillsOnlyItsSlice) {
  animation(1, 3, 1, 3);
  render_frame(1, 4, 2, rgb(0, 0, 0));
  render_frame(2, 4, 2, rgb(1, 1, 1));
  const Bytes b = file_bytes(path("d.df3"));
  ASSERT_EQ(b.size(), 30u);
  for (size_t i = 6; i < 30; i++) {
    const bool in_slice_2 = i >= 14 && i < 22;
    const bool first_column = (i - 6) % 4 == 0;
    if (first_column) continue;
    EXPECT_EQ(b[i], in_slice_2 ? 255 : 0) << "byte " << i;
  }
}

TEST_F(Df3Test, RunOverASubsetRecreatesTheFile) {
  animation(1, 3, 1, 2);
  render_frame(1, 4, 2, rgb(1, 1, 1));
  render_frame(2, 4, 2, rgb(1, 1, 1));
  animation(1, 3, 3, 3);
  render_frame(3, 4, 2, rgb(1, 1, 1));
  const Bytes b = file_bytes(path("d.df3"));
  ASSERT_EQ(b.size(), 30u);
  for (size_t i = 6; i < 30; i++) {
    if ((i - 6) % 4 == 0) continue;
    EXPECT_EQ(b[i], i >= 22 ? 255 : 0) << "byte " << i;
  }
}

TEST_F(Df3Test, StillImageIsOneSlice) {
  render_frame(0, 3, 2, rgb(0, 0, 1));
  const Bytes b = file_bytes(path("d.df3"));
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{0, 3, 0, 2, 0, 1}));
  EXPECT_EQ(b[7], static_cast<int>(0.11f * 255.0f));
}

TEST_F(Df3Test, VoxelValues) {
  EXPECT_EQ(Write_DF3_Voxel(rgb(1, 0, 0)), 76);
  EXPECT_EQ(Write_DF3_Voxel(rgb(0, 0, 0)), 0);
  EXPECT_EQ(Write_DF3_Voxel(rgb(1, 1, 1)), 255);
  EXPECT_EQ(Write_DF3_Voxel(rgb(0, 1, 0)), 150);  // floor(0.59 x 255) = 150
}

// Reading opens the file as every mode does, but no line can be read from it, and the
// open never rewrites it (a write open at the run's first frame would start it afresh).
TEST_F(Df3Test, OpensForReadingButReadsNoLine) {
  animation(1, 3, 1, 3);
  render_frame(1, 4, 2, rgb(1, 1, 1));
  const Bytes before = file_bytes(path("d.df3"));
  ImageFileHandle* h = make(Get_DF3_File_Handle);
  const ReadBack r = read_back(h, path("d.df3"));
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.last, -1);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(file_bytes(path("d.df3")), before) << "reading changed the file";
  EXPECT_NE(captured().debug.find("Frames = 3\n"), std::string::npos) << captured().debug;
  // Nothing to read is a failed open, and makes no file.
  EXPECT_EQ(open(h, path("none.df3"), 4, 2, IMAGE_READ), 0);
  EXPECT_FALSE(std::filesystem::exists(path("none.df3")));
}

TEST_F(Df3Test, HasNoImageReader) {
  ImageFileHandle* h = make(Get_DF3_File_Handle);
  const int code = run([&] { h->Read_Image(nullptr, "d.df3"); });
  EXPECT_EQ(code, 1);
  EXPECT_NE(captured().fatal.find("Can't read DF3 image.\n"), std::string::npos);
}

TEST_F(Df3Test, SizesTheHeaderCannotHoldAreRefused) {
  ImageFileHandle* h = make(Get_DF3_File_Handle);
  EXPECT_EQ(open(h, path("big.df3"), 70000, 1, IMAGE_WRITE), 0);
  animation(1, 3, 1, 3);
  Options.Frame_Number = 5;  // outside the animation
  EXPECT_EQ(open(h, path("big.df3"), 4, 2, IMAGE_WRITE), 0);
}

}  // namespace
}  // namespace image_test
