#pragma once
// UTF-8 as the standard defines it: a sequence is well-formed only in its shortest form, outside the
// surrogates and at most U+10FFFF. Everything in the suite that checks, shows or decodes outside text
// asks here, so that a file refused by one part is never taken by another.
#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The length (1 to 4) of the well-formed sequence that starts at text[i], or 0 when none does: a
// continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut sequence.
std::size_t sequenceAt(std::string_view text, std::size_t i);

// The code point of the well-formed sequence of n bytes at text[i] (n from sequenceAt).
char32_t codePointAt(std::string_view text, std::size_t i, std::size_t n);

// Whether the whole text is well-formed.
bool isValid(std::string_view text);

// The text with each byte that starts no well-formed sequence replaced by U+FFFD, so that it can
// be shown (toolkits show nothing at all of a text that is not UTF-8).
std::string repaired(std::string_view text);

// The code points of the text, with the same replacements.
std::u32string decode(std::string_view text);

// A readable piece of outside text for a message: its first maxChars characters, each byte that
// starts no well-formed sequence and each control character shown as U+FFFD, and "…" where the
// text goes on.
std::string excerpt(std::string_view text, std::size_t maxChars);

}  // namespace utf8
