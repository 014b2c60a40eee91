# Stands in for an OpenWrt SDK's rules.mk, include/package.mk and include/cmake.mk: as much as
# reading the recipe takes, so that its options and install steps are used as they are written.
# TOPDIR and INCLUDE_DIR both name this folder. `make -f RECIPE TOPDIR=... INCLUDE_DIR=...
# CONFIG_...=... cmake-options` prints what its configure step passes to CMake, one argument a
# line (after its checks of the settings); `... PKG_INSTALL_DIR=STAGE IDIR=ROOT install-packages`
# copies what each package ships from STAGE into ROOT/PACKAGE.
qstrip = $(strip $(subst ",,$(1)))
INSTALL_DIR := install -d -m0755
INSTALL_BIN := install -m0755
INSTALL_DATA := install -m0644
CP := cp -fpR
