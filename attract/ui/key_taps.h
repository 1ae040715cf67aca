#pragma once
// Key presses seen while the program does not read its events (a long computation): a connection
// of its own to the X server receives every press of the key as it happens, so a tap shorter than
// the interval between two polls of the key's state is not lost.
struct _XDisplay;

namespace attract::ui {

inline constexpr unsigned long kEscapeKeysym = 0xff1b;  // XK_Escape

class KeyTapWatcher {
 public:
  explicit KeyTapWatcher(unsigned long keysym);
  ~KeyTapWatcher();
  KeyTapWatcher(const KeyTapWatcher&) = delete;
  KeyTapWatcher& operator=(const KeyTapWatcher&) = delete;

  // Presses count from Start; Stop forgets them. Without a server offering the input extension the
  // watcher sees nothing.
  void Start();
  void Stop();
  // True when the key went down since Start.
  bool Pressed();

 private:
  bool open();
  void select(bool on);

  unsigned long keysym_;
  _XDisplay* display_ = nullptr;
  bool failed_ = false;
  int opcode_ = 0;
  int keycode_ = 0;
  bool pressed_ = false;
};

}  // namespace attract::ui
