#pragma once
// The document number. Each change is written to SETUP2.DAT at once.
namespace quirva {

struct Program;

// After a print: moves the number on by one (nothing for a statement or a document without
// a number; inside a multi-page run it counts the pages down instead).
void advance_document_number(Program& program);
// Before printing the same document again: moves the number back by one.
void step_back_document_number(Program& program);

}  // namespace quirva
