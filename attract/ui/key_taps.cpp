/*
 * Watches for presses of one key through a second X connection, using raw XInput2 events selected
 * on the root window. The connection opens once, on the first Start. Start selects raw key presses
 * and discards anything already queued; Pressed drains the queue and latches a flag when the key's
 * keycode goes down; Stop deselects and clears the flag.
 */
#include "attract/ui/key_taps.h"

#include <X11/extensions/XInput2.h>

#include <cstring>

namespace attract::ui {

KeyTapWatcher::KeyTapWatcher(unsigned long keysym) : keysym_(keysym) {}

KeyTapWatcher::~KeyTapWatcher() {
  if (display_) XCloseDisplay(display_);
}

bool KeyTapWatcher::open() {
  if (display_) return true;
  if (failed_) return false;
  // Marked failed before trying, so a failed open is never retried.
  failed_ = true;
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  // Asks the server for XInput version 2.0.
  int event = 0, error = 0, major = 2, minor = 0;
  // raw events reach every client that selects them on the root, whichever window has the focus
  if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success) {
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  keycode_ = XKeysymToKeycode(display_, keysym_);
  failed_ = false;
  return true;
}

void KeyTapWatcher::select(bool on) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)];
  std::memset(bits, 0, sizeof bits);
  if (on) XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
}

void KeyTapWatcher::Start() {
  pressed_ = false;
  if (!open()) return;
  select(true);
  // the server has the selection before the work begins; older presses were never sent
  XSync(display_, False);
  // Drops whatever was already queued on this connection.
  while (XPending(display_)) {
    XEvent e;
    XNextEvent(display_, &e);
  }
}

void KeyTapWatcher::Stop() {
  if (!display_) return;
  select(false);
  XFlush(display_);
  pressed_ = false;
}

bool KeyTapWatcher::Pressed() {
  if (!display_) return false;
  while (XPending(display_)) {
    XEvent e;
    XNextEvent(display_, &e);
    XGenericEventCookie* cookie = &e.xcookie;
    // Skips core and other extensions' events, and any whose cookie data can't be fetched; only
    // fetched data is freed.
    if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(display_, cookie)) continue;
    // Latches: once set, it stays true until Start or Stop.
    if (cookie->evtype == XI_RawKeyPress && static_cast<XIRawEvent*>(cookie->data)->detail == keycode_) pressed_ = true;
    XFreeEventData(display_, cookie);
  }
  return pressed_;
}

}  // namespace attract::ui
