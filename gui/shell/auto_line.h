// The line rule of the ".auto" defaults files, one for the front end's loaders and the stand-ins
// (it needs neither the toolkit nor the processing library):
//   - a line ends at a line feed (the last line also without one); a carriage return just before
//     the line feed belongs to the line end;
//   - the key is the text before the first ":" exactly as written (not trimmed, case counts); a
//     line without ":" is a key of its own, the whole line;
//   - the value is the text after that ":" up to the first "!" of the line (a comment), or to the
//     line's end when the line has no "!" or its first "!" stands before the ":"; for a line
//     without ":" it is the text before the first "!";
//   - white space (blank, tab, line feed, vertical tab, form feed, carriage return) is cut from
//     both ends of the value, never from the key;
//   - a repeated key keeps the value of its last line; an empty key (an empty line, a line that
//     begins with ":") is no entry.
#pragma once

#include <map>
#include <string>

// One line (without its line feed) split by the rule above.
void autoValuesLine(const std::string& line, std::string& key, std::string& value);

// The entries of the whole text of a defaults file.
std::map<std::string, std::string> autoValuesEntries(const std::string& text);
