// The demon name table and the layout file.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/demon_names.h"
#include "demon_test_support.h"
#include "support/temp_folder.h"

namespace demontest {
namespace {

// Exercises the table that ties names to demons and the text file that carries their positions and
// sizes. The fixture builds a three-level tree of window, tool demon and button with known boxes,
// names each one, and reserves a scratch folder for the layout. Tests then write the tree out,
// alter the text or supply their own, read it back, and check the boxes of the live demons. The
// base SetUp has to run first, because it makes the root and the sets that window() and kid() draw
// on.
class DemonNamesTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    const std::string dir = orvane::support::make_temp_folder("demon_names");
    ASSERT_FALSE(dir.empty());
    // Holds the path without its extension: write_layout and read_layout are given this base, and
    // the file itself appears at base + ".lyo".
    base = std::string(dir) + "/layout";
    folder = dir;
    main = window(100, 100, 400, 300);
    name_object("main", main);
    tools = kid(main, 110, 120, 300, 40);
    name_object("control window", tools);
    button = kid(tools, 115, 125, 20, 20);
    name_object("button", button);
  }
  void TearDown() override {
    // The file has to go before the folder, since rmdir only removes an empty directory. In a test
    // that wrote no layout the remove simply fails, and its result is ignored.
    std::remove((base + ".lyo").c_str());
    rmdir(folder.c_str());
    ToolkitTest::TearDown();
  }

  std::string file_text() {
    std::ifstream in(base + ".lyo");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write_text(const std::string& text) {
    std::ofstream out(base + ".lyo");
    out << text;
  }

  std::string base, folder;
  iris_window_demon* main = nullptr;
  demon* tools = nullptr;
  demon* button = nullptr;
};

TEST_F(DemonNamesTest, NamesAreReplacedAndLookedUpExactly) {
  EXPECT_EQ(get_named_object("main"), main);
  name_object("renamed", main);
  EXPECT_EQ(get_named_object("main"), nullptr);
  EXPECT_EQ(get_named_object("renamed"), main);
  EXPECT_EQ(get_named_object("renamed "), nullptr);
  char name[kDemonNameSize] = "kept";
  set* s = create_set(sizeof(display_object), 2, 2, create_display_object_class());
  display_object* plain = create_display_object(s);
  name_object("not a demon", plain);
  EXPECT_EQ(get_named_object("not a demon"), nullptr);
  EXPECT_EQ(get_name_of_object(plain, name), 0);
  // A failed lookup returns 0 and leaves the caller's buffer alone, so the earlier text is still
  // there.
  EXPECT_STREQ(name, "kept");
  const std::string long_name(300, 'n');
  name_object(long_name.c_str(), button);
  ASSERT_EQ(get_name_of_object(button, name), 1);
  // The 300-character name is cut to kDemonNameSize - 1 characters, which leaves room for the
  // terminating null.
  EXPECT_EQ(std::string(name), long_name.substr(0, kDemonNameSize - 1));
}

// Positions are written relative to the parent's corner: the tools at (110, 120) in a window at
// (100, 100) give 10 20, and the button at (115, 125) gives 5 5. Each level indents by four more
// spaces.
TEST_F(DemonNamesTest, TheFileHoldsTheTreeIndented) {
  ASSERT_EQ(write_layout(base.c_str()), 1);
  EXPECT_EQ(file_text(),
            "BEGIN main\n"
            "    TYPE -1\n"
            "    POSITION 100 100\n"
            "    SIZE 400 300\n"
            "    BEGIN control window\n"
            "        TYPE -1\n"
            "        POSITION 10 20\n"
            "        SIZE 300 40\n"
            "        BEGIN button\n"
            "            TYPE -1\n"
            "            POSITION 5 5\n"
            "            SIZE 20 20\n"
            "        END\n"
            "    END\n"
            "END\n");
}

TEST_F(DemonNamesTest, ReadingBackUnchangedMovesNothingAndAnEditMovesTheSubtree) {
  ASSERT_EQ(write_layout(base.c_str()), 1);
  ASSERT_EQ(read_layout(base.c_str()), 1);
  EXPECT_EQ(tools->box[0], 110);
  EXPECT_EQ(button->box[0], 115);
  std::string text = file_text();
  // The counts 14 and 11 are the lengths of the searched strings, so each edit swaps exactly one
  // entry. The window's own "POSITION 100 100" does not match the search.
  text.replace(text.find("POSITION 10 20"), 14, "POSITION 30 25");
  text.replace(text.find("SIZE 300 40"), 11, "SIZE 310 44");
  write_text(text);
  ASSERT_EQ(read_layout(base.c_str()), 1);
  // The new offset is added to the window's corner: 100 + 30 = 130 and 100 + 25 = 125. The button
  // keeps its offset of 5 5 and so lands at (135, 130).
  EXPECT_EQ(tools->box[0], 130);
  EXPECT_EQ(tools->box[1], 125);
  EXPECT_EQ(tools->box[2], 310);
  EXPECT_EQ(tools->box[3], 44);
  EXPECT_EQ(button->box[0], 135);
  EXPECT_EQ(button->box[1], 130);
}

TEST_F(DemonNamesTest, UnknownBlocksAndStrayWordsStopOnlyWhatFollows) {
  write_text(
      "BEGIN nobody\n    SIZE 1 1\n    POSITION 50 50\nEND\n"
      "BEGIN main\n    SIZE 401 301\nfoo\n    SIZE 5 5\nEND\n");
  ASSERT_EQ(read_layout(base.c_str()), 1);
  // The block for the unknown name is passed over without failing the read. Inside main, "foo"
  // ends the block's effect, so the first size stays and SIZE 5 5 is not applied.
  EXPECT_EQ(main->box[2], 401);
  EXPECT_EQ(main->box[3], 301);
  EXPECT_EQ(tools->box[2], 300);
  EXPECT_EQ(read_layout((folder + "/missing").c_str()), 0);
}

TEST_F(DemonNamesTest, ALastLineWithoutNewlineAndOverlongLinesStayInside) {
  write_text("BEGIN main\nSIZE 403 303");
  ASSERT_EQ(read_layout(base.c_str()), 1);
  EXPECT_EQ(main->box[2], 403);
  EXPECT_EQ(main->box[3], 303);
  // The tail of a line longer than the buffer reads as a stray word.
  write_text("BEGIN main\n    SIZE 404 304 " + std::string(400, '7') + "\nSIZE 1 1\n");
  ASSERT_EQ(read_layout(base.c_str()), 1);
  // The two numbers at the start of the long line still count, while the stray tail keeps SIZE 1 1
  // from being applied.
  EXPECT_EQ(main->box[2], 404);
  EXPECT_EQ(main->box[3], 304);
}

TEST_F(DemonNamesTest, NumbersPastABoxsRangeAreHeldToItWithoutOverflow) {
  // The position is added to the parent's corner before it is narrowed.
  write_text("BEGIN main\n    BEGIN control window\n        POSITION 10 2147483647\n"
             "        SIZE 70000 -70000\n    END\nEND\n");
  ASSERT_EQ(read_layout(base.c_str()), 1);
  EXPECT_EQ(tools->box[0], 110);
  // Box fields are 16 bits wide, so 70000 is held at 32767 and -70000 at -32768 instead of
  // wrapping.
  EXPECT_EQ(tools->box[2], 32767);
  EXPECT_EQ(tools->box[3], -32768);
}

TEST_F(DemonNamesTest, AutomaticNamesComeFromTheClass) {
  demon* anonymous = kid(main, 300, 300, 5, 5);
  ASSERT_EQ(write_layout(base.c_str()), 1);
  char name[kDemonNameSize] = "";
  ASSERT_EQ(get_name_of_object(anonymous, name), 1);
  // Writing the layout gives an unnamed demon a name and enters it in the table, which is why the
  // lookup above succeeds. Finding the prefix with rfind at position 0 is a starts-with test.
  EXPECT_EQ(std::string(name).rfind("demon_class ", 0), 0u) << name;
  EXPECT_NE(file_text().find(std::string("BEGIN ") + name + "\n"), std::string::npos);
}

// A dialog that opens and closes again and again (an inform per warning)
// must leave the table as it found it, and a name must never answer with a
// demon that is gone.
TEST_F(DemonNamesTest, ADestroyedDemonTakesItsNamesWithIt) {
  name_object("buttons", button);  // renamed: still one entry
  for (int round = 0; round < 3; ++round) {
    demon* dialog = kid(main, 200, 200, 50, 50);
    name_object("Inform: a warning", dialog);
    ASSERT_EQ(get_named_object("Inform: a warning"), dialog);
    send_message(dialog, kMsgDestroy);
    EXPECT_EQ(get_named_object("Inform: a warning"), nullptr) << "round " << round;
  }
  send_message(tools, kMsgDestroy);  // its kid goes with it
  EXPECT_EQ(get_named_object("control window"), nullptr);
  EXPECT_EQ(get_named_object("buttons"), nullptr);
  EXPECT_EQ(get_named_object("main"), main);
  // A demon made after the others is named afresh, not found under an old name.
  demon* later = kid(main, 120, 130, 10, 10);
  char name[kDemonNameSize] = "none";
  // A new demon may occupy memory that a destroyed one held. An entry left behind under that
  // address would show up here as a name it was never given.
  EXPECT_EQ(get_name_of_object(later, name), 0);
  EXPECT_STREQ(name, "none");
}

}  // namespace
}  // namespace demontest
