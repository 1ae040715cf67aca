// The program started as a file manager starts it, with a parameter file on its command line: the
// file opens as Otevřít opens it, without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/testing.h"
#include "rivizurereruv/ui/app.h"
#include "rivizurereruv/ui/frm_hlavni.h"
#include "wxglue/test_env.h"

namespace rivizurereruv {
namespace {

TEST(CommandLine, TheFileNamedThereFillsTheFieldsAsOtevritDoes) {
  forms::testing::ScriptedDialogs dialogs;
  TFrmHlavni* form = nullptr;
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* f = dynamic_cast<TFrmHlavni*>(w)) form = f;
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(wxglue::test::waitUntil([&] { return form->EdtSegment->Text() != "3"; }));
  EXPECT_EQ(form->EdtSegment->Text(), "7070");
  EXPECT_EQ(form->EdtOpak->Text(), "7");
  EXPECT_EQ(form->EdtUhel->Text(), "3");
  EXPECT_EQ(form->EdtOpacKrok->Text(), "8");
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

}  // namespace
}  // namespace rivizurereruv

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string file = RIVI_FIXTURES "/half-circles-slow.slc";
  args.push_back(file.data());
  int count = int(args.size());
  args.push_back(nullptr);
  return wxglue::test::runAllTests(count, args.data(), [] { return new rivizurereruv::SpiroApp; });
}
