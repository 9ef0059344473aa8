#pragma once
// The boundary between the program and the ports module, quirva-ports.so. Only C types
// cross it and nothing is thrown across it, so the two sides need not share a C++ runtime.
#include <stddef.h>

extern "C" {

struct quirva_module_port;

// Every function that can fail returns 0 or the program's error number, with a description
// of the failure in `detail` (cut to detail_size).
struct quirva_port_module_v3 {
    // The port of an lp: or pdf: address; null with the reason in `detail` for a bad printer
    // address.
    quirva_module_port* (*open)(const char* kind, const char* where, char* detail,
                                size_t detail_size);
    int (*send)(quirva_module_port* port, const char* bytes, size_t count, char* detail,
                size_t detail_size);
    int (*end_job)(quirva_module_port* port, char* detail, size_t detail_size);
    void (*name_job)(quirva_module_port* port, const char* name, size_t length);
    void (*close)(quirva_module_port* port);
    void (*continue_job)(quirva_module_port* port);
    // Where the last job went, for the operator, cut to `size`; returns its full length.
    size_t (*destination)(quirva_module_port* port, char* text, size_t size);
    // Drops what the port holds of the current job without sending it.
    void (*abandon_job)(quirva_module_port* port);
    // The sentence for the operator and the file or folder of the last failure, each cut
    // to its size (empty when the failure had none).
    void (*last_failure)(quirva_module_port* port, char* message, size_t message_size, char* file,
                         size_t file_size);
    // A described page of the job that is starting (TypesetPage, encoded).
    void (*add_typeset_page)(quirva_module_port* port, const char* text, size_t length);
    // 1 when the port draws described pages, else 0.
    int (*takes_typeset_pages)(quirva_module_port* port);
};

// The module exports one symbol of this name, the table above.
#define QUIRVA_PORT_MODULE_SYMBOL "quirva_port_module_v3"
}
