// The final class averages of the MSA pages as plain data: plintor's answers for the extraction of
// the marked class averages, the marker file of the marks, the copy of "Use all" and the keys that
// hand the final class averages to the 3D pages.
#pragma once

#include <string>
#include <vector>

// plintor's answers (no head) for the extraction of the marked class averages.
std::vector<std::string> msaExtractAnswers(const std::string& classAverages, const std::string& finalName,
                                           const std::string& marker);

// The marker file's text: the marked locations in ascending order, each once, one a line.
std::string msaMarkerText(std::vector<int> marks);
// The locations of a marker file's text, in its order: each line's leading whole number (0 when a
// line begins with none).
std::vector<int> msaMarkerLocations(const std::string& text);

// "Use all": the pair of `source` copied to the pair of `destination` (the roots of both names:
// up to the last "." or the whole name): both files are copied into temporary files beside the
// destination and checked, and only then take their names. An empty destination, one naming the
// source's pair, a missing source file and any error of reading or writing give false with the
// message; a failed copy leaves the destination's old pair as it was and no temporary file behind.
bool msaCopyPair(const std::string& source, const std::string& destination, std::string& error);

// The print-out of "Use all": its wording after the source (the removal's, the alignment's or the
// classification's class averages).
std::string msaUseAllText(bool remove, bool align, const std::string& source, const std::string& finalName);

// The hand-over keys of the final class averages: 0380 and 0430 the final name, 0440 the final
// name, or when that is empty the first non-empty of 0370 and 0360, else 0350; then the whole
// file sorted. False when the project file cannot be written.
bool msaHandOver(const std::string& projectFile, const std::string& finalName);

// The hand-over keys 0430 and 0440 removed: a new classification has no final class averages yet,
// and the 3D pages must not take an earlier one's.
void msaDropHandOver(const std::string& projectFile);

// The result keys every MSA page writes, of which each keeps its own copies.
const std::vector<std::string>& msaResultKeys();

// The refusal of MSA number `number` on MSA page `page` (its runs type the prefix `runPrefix`, the
// project prefix with the page's name part and the number): the alert when another MSA page's kept
// results are files of that prefix, which the run or its final class averages would replace; empty
// when the number is free.
std::string msaNumberRefusal(const std::string& projectFile, int page, const std::string& number,
                             const std::string& runPrefix);
