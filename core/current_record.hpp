#pragma once
// The current record file and the current address record: opening the file the document
// uses and reading one record of it into Program::record.
namespace quirva {

struct Program;

// Opens the current record file, closing an open one first; a missing file is created
// empty. No record file chosen is error 53.
void open_record_file(Program& program);
void close_record_file(Program& program);

// Reads record n of the current record file into the current record. A pass over many
// records (the lists, the sort, the search, the series) reads on from the open file.
void read_address_record(Program& program, double number);

// The record a document prints: the record picked on a list when the address came from
// there, otherwise the record number typed on the first address line. The file is opened
// afresh, so a file changed since is seen; the left margin is taken from the setup.
void read_document_record(Program& program);

}  // namespace quirva
