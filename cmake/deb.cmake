# The Debian package (`make deb`, CPack): what Debian's policy asks of a package beside the
# program, so that lintian finds no error in it.
#   - the man page compressed with gzip -9n (no name or time stamp in it, so the same page
#     gives the same bytes),
#   - /usr/share/doc/quirva/copyright and a changelog.gz,
#   - a maintainer with a mail address and a description of more than one line.
set(QUIRVA_PACKAGE_CONTACT "QUIRVA developers <quirva@example.org>" CACHE STRING
    "The maintainer of the Debian package: a name and a mail address")

set(QUIRVA_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/doc/quirva.1.gz)
add_custom_command(
    OUTPUT ${QUIRVA_MAN_PAGE_GZ}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/quirva.1 ${CMAKE_BINARY_DIR}/doc/quirva.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/doc/quirva.1
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/quirva.1
    COMMENT "Compressing the man page"
    VERBATIM)
set(QUIRVA_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog)
configure_file(${CMAKE_SOURCE_DIR}/cmake/deb/changelog.in ${QUIRVA_CHANGELOG} @ONLY)
add_custom_command(
    OUTPUT ${QUIRVA_CHANGELOG}.gz
    COMMAND gzip -9nkf ${QUIRVA_CHANGELOG}
    DEPENDS ${QUIRVA_CHANGELOG}
    COMMENT "Compressing the package's changelog"
    VERBATIM)
add_custom_target(quirva_package_docs ALL DEPENDS ${QUIRVA_MAN_PAGE_GZ} ${QUIRVA_CHANGELOG}.gz)
# `make deb` builds the program alone; the installed files come with it.
add_dependencies(quirva quirva_package_docs)

install(FILES ${QUIRVA_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/deb/copyright ${QUIRVA_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_CONTACT "${QUIRVA_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGE_DESCRIPTION "Invoices, statements and purchase orders for a small business, typed
on one 80x25 colour entry screen, with addresses from the customer files
CUST1 to CUST5 and a catalogue of 17 descriptions, and printed on
dot-matrix or laser printers, to CUPS queues or to PDF files. Every
printed document is kept in an SQLite journal. The data files of the
DOS program are read and written byte for byte, and customer files
move to and from spreadsheets as CSV.")
