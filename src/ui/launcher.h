// Starting another program of the suite from a command line, as the platform's
// process start does it: the program is the first word (or the quoted first
// words) of the command line, the arguments follow with the usual quoting rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The words of a command line: blanks and tabs separate words, double quotes
// group, 2n backslashes before a quote give n backslashes and a quote that
// groups, 2n+1 give n backslashes and a literal quote, other backslashes stay.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The program and the arguments of a command line. An unquoted program path
// with blanks is resolved as the platform does: the shortest run of words that
// names an executable file, else the first word.
std::vector<std::string> ProgramArguments(std::string_view commandLine);

// Starts the command line as a new process: no inherited descriptors beyond
// the standard three, the caller's environment, working folder `folder` (the
// current one when empty). On success returns 1 and stores the process ID in
// *pThreadId when asked; on failure shows "Fehler beim Starten des Programms!"
// with an information icon and returns 0.
int LaunchProgram(const std::string& commandLine, const std::string& folder, std::uint32_t* pThreadId);

// Spawns `arguments` (the first is the program, found on PATH when it has no
// "/") and returns the process ID, or -1; the child is reaped when it ends.
long SpawnDetached(const std::vector<std::string>& arguments, const std::string& folder);

}  // namespace tarvik
