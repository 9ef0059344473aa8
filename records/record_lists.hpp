#pragma once
// The record lists of " View/Sel " and the picking of a record number.
namespace quirva {

struct Program;

// Each asks for a range of records and shows it page by page; "S" picks a record number.
void list_records_unsorted(Program& program);
void list_records_sorted(Program& program);
// "Record Number " at row 23, column 50: the whole typed line becomes selected_record.
void select_record_number(Program& program);

}  // namespace quirva
