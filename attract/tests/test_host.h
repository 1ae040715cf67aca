#pragma once
// Host double for the document: records what the document tells the program around it.

#include <string>
#include <vector>

#include "attract/attract_doc.h"

namespace attract::testing {

struct Message {
  std::string text, title;
  MessageIcon icon;
  bool owned;
};

class RecordingHost : public IAttractHost {
 public:
  void SetStatusText(int pane, const std::string& text) override { status[pane].push_back(text); }
  void ShowCode(const CAttractor& a) override { codes.push_back(a.Code()); }
  void ShowSavedPanel() override { ++savedPanelShown; }
  void UpdateAllViews(int hint) override { hints.push_back(hint); }
  void ShowMessage(const std::string& text, const std::string& title, MessageIcon icon, bool owned) override {
    messages.push_back({text, title, icon, owned});
  }
  // Escape is "pressed" at the poll with index cancelAtPoll (0-based), -1 never.
  bool CancelRequested() override { return polls++ == cancelAtPoll; }
  void SetBusy(bool b) override { busy = b; }

  std::string Last(int pane) const { return status[pane].empty() ? std::string() : status[pane].back(); }
  void Clear() {
    for (auto& s : status) s.clear();
    codes.clear(), hints.clear(), messages.clear();
    polls = 0;
  }

  std::vector<std::string> status[5];
  std::vector<std::string> codes;
  std::vector<int> hints;
  std::vector<Message> messages;
  int savedPanelShown = 0;
  int polls = 0;
  int cancelAtPoll = -1;
  bool busy = false;
};

// A generator that replays a list of draws, then repeats the last one.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> draws) : draws_(std::move(draws)) {}
  int Next() override { return draws_[pos_ < draws_.size() - 1 ? pos_++ : pos_]; }

 private:
  std::vector<int> draws_;
  std::size_t pos_ = 0;
};

// Fresh globals for every test.
class GlobalDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalDefaults(); }
  void TearDown() override { ResetGlobalDefaults(); }
};

}  // namespace attract::testing
