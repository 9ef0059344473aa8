/*
 * Builds the one-line note on what main-menu item 5 starts, from the kind of file ADDRCD.XCH is
 * and whether the operator asked for it. The name on disk is looked up first, then the file is
 * classified, and the note grows clause by clause from there. Nothing is started here.
 */
#include "app/address_records_check.hpp"

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/program_launcher.hpp"

namespace quirva {

namespace {

// Ends a clause in three messages, so it carries no full stop.
constexpr const char* built_in = "the address-records program built into quirva";

// Gives a phrase to stand after "ADDRCD.XCH: ". The switch has no default, so a compiler can warn
// when a new kind is left out.
std::string what_it_is(ProgramFileKind kind) {
    switch (kind) {
        case ProgramFileKind::missing:
            return "not in this directory";
        case ProgramFileKind::dos_program:
            return "a DOS program (MZ header), which cannot run on this system";
        case ProgramFileKind::script:
            return "a script (#!)";
        case ProgramFileKind::native_program:
            return "a native program (ELF)";
        case ProgramFileKind::not_a_file:
            return "not a regular file";
        case ProgramFileKind::other:
            break;
    }
    return "not a program this system can run (neither a script nor an ELF program)";
}

}  // namespace

AddressRecordsNote address_records_note(const Path& dir, bool external) {
    AddressRecordsNote note;
    // Found whatever the case of its name, as the data files are.
    std::string name = "ADDRCD.XCH";
    try {
        name = DataDirectory(dir).actual_name(name);
    } catch (const BasicError& e) {
        note.text = "ADDRCD.XCH: " + e.detail + "; main-menu item 5 starts " + built_in;
        note.problem = external;
        return note;
    }
    const Path file = dir / name;
    const ProgramFileKind kind = program_file_kind(file);
    note.text = "ADDRCD.XCH";
    // The name on disk is added only when it differs, as in "ADDRCD.XCH (addrcd.xch)".
    if (name != "ADDRCD.XCH") note.text += " (" + name + ")";
    note.text += ": " + what_it_is(kind) + "; ";
    if (!external) {
        // One operand must be a std::string, as two character pointers cannot be added.
        note.text += std::string("main-menu item 5 starts ") + built_in;
        const bool runnable =
            kind == ProgramFileKind::script || kind == ProgramFileKind::native_program;
        if (runnable) {
            note.text += " (--external-addrcd would start this file instead)";
        } else if (kind != ProgramFileKind::missing) {
            note.text += " (with --external-addrcd it would give ERROR 53)";
        }
        // `problem` stays false here, since item 5 does not depend on the directory's file.
        return note;
    }
    const bool startable =
        (kind == ProgramFileKind::script || kind == ProgramFileKind::native_program) &&
        may_run(file);
    if (startable) {
        note.text += "with --external-addrcd main-menu item 5 starts this file";
    } else {
        // A script or native program gets here only because may_run refused it, so the missing
        // permission is named before the ERROR 53 clause. Other kinds were already explained by
        // what_it_is.
        if (kind == ProgramFileKind::script || kind == ProgramFileKind::native_program) {
            note.text += "it may not be run (no run permission); ";
        }
        note.text +=
            "with --external-addrcd main-menu item 5 fails with ERROR 53 (start "
            "quirva without --external-addrcd to use " +
            std::string(built_in) + ")";
        note.problem = true;
    }
    return note;
}

}  // namespace quirva
