# SPDX-License-Identifier: MIT
# Run by cpack after the files are staged: a Debian package carries its own changelog beside the
# program's (a plain install has no use for it).
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUILLMERE_DOCDIR}")
if(NOT IS_DIRECTORY "${doc}")
  set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_QUILLMERE_DOCDIR}")
endif()
execute_process(COMMAND gzip -9n
                INPUT_FILE "${CPACK_QUILLMERE_DEBIAN_CHANGELOG}"
                OUTPUT_FILE "${doc}/changelog.Debian.gz"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${doc}/changelog.Debian.gz")
endif()
