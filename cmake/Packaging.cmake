# make package: a Debian package and a tarball of what `make install` puts in
# place (the executable and the man page), named after the version of the banner.
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME quorbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QUORBEL")
set(CPACK_PACKAGE_CONTACT "QUORBEL developers <quorbel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cross assembler for the WDC 65C816 (SNES, LoROM)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "QUORBEL turns one 65C816 assembly source into an object file and a LoROM\n"
    "ROM image for the Super Nintendo, with the internal cartridge header filled\n"
    "in; it can also write a listing and a label file.")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static executable needs no run-time library. Otherwise the libraries come
# from dpkg-shlibdeps (package dpkg-dev) where it is installed; else the C and
# C++ run-time libraries are named here.
find_program(QUORBEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORBEL_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
elseif(QUORBEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
