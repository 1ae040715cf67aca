#pragma once
// The one base of every failure that the layers and engines throw. Layers and engines report a failure
// by throwing a class derived from it; the interface catches figures::Error and shows userMessage().

#include <stdexcept>
#include <string>
#include <utility>

namespace figures {

class Error : public std::runtime_error {
 public:
  // what: plain words for logs and tests; path: the file concerned, if any; userMessage: the text a
  // message box shows, when it is not what() itself.
  explicit Error(const std::string& what, std::string path = {}, std::string userMessage = {})
      : std::runtime_error(what), path_(std::move(path)), user_(std::move(userMessage)) {}

  const std::string& path() const { return path_; }
  std::string userMessage() const { return user_.empty() ? std::string(what()) : user_; }

 private:
  std::string path_, user_;
};

// The text a window shows for any failure caught: a figures::Error's user message, else what().
inline std::string userMessage(const std::exception& e) {
  const auto* error = dynamic_cast<const Error*>(&e);
  return error ? error->userMessage() : std::string(e.what());
}

}  // namespace figures
