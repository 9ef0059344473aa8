# Files above platform/ that still reach the outside world themselves, while they are being
# moved: into journal/ (the journal), into csv/ with the one option parser (the CSV code,
# the command line). The outside-world rule of core/forbidden.hpp and the layer check let
# them through; once they are clean their entries go, and with the last one this list.
set(QUIRVA_BEING_MOVED
    main.cpp)
