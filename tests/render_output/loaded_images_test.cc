// The loaded-image list: the copy handed out, deleting (in the list or not),
// destroying everything at exit, and the time every listed image is told.
// The list lives as long as the process: each test leaves it as it found it,
// except that destroying everything keeps the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "render_output/loaded_images.h"

namespace orvane::rendering {
namespace {

ImageObject* made(const char* name) {
  const ImageBounds bounds{0, 6, 0, 5};
  return CreateImageObject(name, &bounds);
}

std::vector<ImageObject*> listed() {
  ImageObject** copy = nullptr;
  const int count = get_image_list(&copy);
  std::vector<ImageObject*> out(copy, copy + count);
  delete[] copy;
  return out;
}

std::vector<std::string> names(const std::vector<ImageObject*>& images, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < images.size(); ++i) out.push_back(images[i] ? images[i]->name : "(none)");
  return out;
}

TEST(LoadedImages, TheListIsCopiedOutAndDeletingKeepsTheOrder) {
  const size_t before = listed().size();
  ImageObject* a = made("a");
  ImageObject* b = made("b");
  ImageObject* c = made("c");
  for (ImageObject* i : {a, b, c}) add_loaded_image(i);

  ImageObject** copy = nullptr;
  ASSERT_EQ(get_image_list(&copy), static_cast<int>(before + 3));
  copy[before] = nullptr;  // the caller's copy, not the list
  delete[] copy;
  EXPECT_EQ(names(listed(), before), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(get_image_list(nullptr), static_cast<int>(before + 3));

  delete_image(b);
  EXPECT_EQ(names(listed(), before), (std::vector<std::string>{"a", "c"}));

  // An image the list does not hold is left alone, and so is the list.
  ImageObject* stranger = made("stranger");
  delete_image(stranger);
  EXPECT_STREQ(stranger->name, "stranger");
  EXPECT_EQ(names(listed(), before), (std::vector<std::string>{"a", "c"}));
  destroyImageObject(stranger);

  delete_image(a);
  delete_image(c);
  EXPECT_EQ(listed().size(), before);
}

TEST(LoadedImages, EveryListedImageIsToldTheFrame) {
  const size_t before = listed().size();
  std::vector<ImageObject*> images = {made("x"), made("y"), made("z")};
  for (ImageObject* i : images) {
    EXPECT_EQ(i->time, -1);
    add_loaded_image(i);
  }
  for (const int frame : {12, 0, 2147483647}) {
    set_image_time(frame, 0);
    for (ImageObject* i : images) EXPECT_EQ(i->time, frame) << i->name;
  }
  set_image_time(7, 1);
  for (ImageObject* i : images) EXPECT_EQ(i->time, 7) << "rendering";
  for (ImageObject* i : images) delete_image(i);
  EXPECT_EQ(listed().size(), before);
}

// Runs once, at exit, in the program; last here.
TEST(LoadedImages, DestroyingEverythingKeepsTheCount) {
  const size_t before = listed().size();
  add_loaded_image(made("p"));
  add_loaded_image(made("q"));
  add_loaded_image(nullptr);  // the loader's failures never join
  destroy_all_images();
  const std::vector<ImageObject*> after = listed();
  ASSERT_EQ(after.size(), before + 2);
  for (ImageObject* i : after) EXPECT_EQ(i, nullptr);
  set_image_time(3, 0);  // nothing left to tell
  destroy_all_images();  // and nothing destroyed twice
  EXPECT_EQ(listed().size(), before + 2);
}

}  // namespace
}  // namespace orvane::rendering
