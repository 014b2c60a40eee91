// The two ways a port's link is read.
#pragma once

#include <cstddef>

// 1 when the switch port shows "link:up"; "switch1" asks switch1, any other name switch0.
// A port that is not decimal digits runs nothing and answers 0.
int switch_port_link_up(const char *switch_name, const char *port) noexcept;

// 1 when ethtool reports "Link detected: yes" for the interface. A name that is not a plain
// interface name runs nothing and answers 0.
int ethernet_link_detected(const char *ifname) noexcept;
