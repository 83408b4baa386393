#pragma once

#include <string>

// The Welcome page's customer name, decided without the toolkit.
namespace CustomerName {

// The name as typed, without trailing white space. Only space, tab, line
// feed, vertical tab, form feed and carriage return count as white space:
// leading white space stays, and a no-break space (or any other character)
// is text.
std::wstring trimmed(const std::wstring& typed);

// Whether the wizard may go on with this name: after trimming something is
// left, and it is one folder name that the base controller will join to the
// default save folder (the same test it applies). A name such as "../x" or
// "a/b" would be dropped there for the default folder, so the page refuses it
// here instead of saving the customer's files somewhere unexpected.
bool isAcceptable(const std::wstring& typed);

}  // namespace CustomerName
