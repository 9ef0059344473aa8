#pragma once
// The address-records program ADDRCD.XCH: the same binary, started under that name.

namespace quirva {
// Runs the address-records program; returns the exit status.
int addrcd_main(int argc, char** argv);
}  // namespace quirva
