#pragma once
// An XML 1.0 well-formedness check written apart from the XML layer, for what our writers produce:
// UTF-8 only, every character and character reference an XML Char, only the five predefined
// entities, names well formed, tags nested and matching, attributes quoted, unique and without '<',
// one document element, no DOCTYPE. Returns an empty string when well formed, else why not.
#include <string>
#include <string_view>

namespace fuzz {

std::string xmlWellFormedError(std::string_view text);

}  // namespace fuzz
