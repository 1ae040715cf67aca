#include "forms/testing.h"

#include <wx/evtloop.h>

#include <chrono>
#include <thread>

namespace forms::testing {

std::optional<FileChoice> ScriptedDialogs::open(wxWindow*, const std::string& filter) {
  filters.push_back(filter);
  if (opens.empty()) return std::nullopt;
  auto c = opens.front();
  opens.pop_front();
  return c;
}
std::optional<FileChoice> ScriptedDialogs::save(wxWindow*, const std::string& filter) {
  filters.push_back(filter);
  if (saves.empty()) return std::nullopt;
  auto c = saves.front();
  saves.pop_front();
  return c;
}
std::optional<paint::Color> ScriptedDialogs::color(wxWindow*, paint::Color initial) {
  colorInitials.push_back(initial);
  if (colors.empty()) return std::nullopt;
  auto c = colors.front();
  colors.pop_front();
  return c;
}
Answer ScriptedDialogs::message(wxWindow*, const std::string& text, MessageKind, Buttons b) {
  messages.push_back(text);
  if (b == Buttons::Ok || answers.empty()) return b == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void pumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace forms::testing
