#pragma once
// Opening and closing the current record file for the lists, the sort, the search and the
// series print, which read its records with read_address_record.
namespace quirva {

struct Program;

// Opens the current record file, closing an open one first; a missing file is created
// empty. No record file chosen is error 53.
void open_record_file(Program& program);
void close_record_file(Program& program);

}  // namespace quirva
