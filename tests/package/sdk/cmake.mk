# See rules.mk.
cmake_bool = -D$(2):BOOL=$(if $($(1)),ON,OFF)

define Build/Configure/Default
	@printf '%s\n' $(CMAKE_OPTIONS)
endef

define tq_newline


endef

.PHONY: cmake-options install-packages
cmake-options:
	$(Build/Configure)

install-packages:
	$(foreach package,$(TQ_PACKAGES),$(call Package/$(package)/install,$(IDIR)/$(package))$(tq_newline))
