#pragma once
// The " Documents " screens of the address-records program: the journal of printed
// documents, 20 a page, newest first; finding by number or by the start of a customer code
// or name; one document's printed text page by page; a reprint to the program's printer.
#include <string>
#include <string_view>
#include <vector>

namespace quirva {
struct Program;
}

namespace quirva::addrcd {

inline constexpr int documents_per_page = 20;

// Runs the list until the operator chooses Exit.
void run_documents(Program& program);

// The printed copy laid out as paper shows it: pages of lines (code page 437, at most 80
// characters each). CR LF ends a line, a form feed a page; printer commands (ESC and the
// byte after it) and other control codes show nothing.
std::vector<std::vector<std::string>> printed_pages(std::string_view bytes);

}  // namespace quirva::addrcd
