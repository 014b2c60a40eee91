# See rules.mk.
BuildPackage = TQ_PACKAGES += $(1)
