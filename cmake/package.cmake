# `make package` (or cpack in the build folder): a Debian package of the installed tree, its
# library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Quillmoor developers <dev@quillmoor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game of animals, chocolate and sliding blocks")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Each room is a 15 by 15 grid seen from above: drag blocks, chocolate, animals, snakes,\n ice and magic blocks until every piece of chocolate has been eaten by the animal of\n its kind. Three sets of forty rooms, five players, undo and redo, hints, keyboard play.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillmoor.github.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
