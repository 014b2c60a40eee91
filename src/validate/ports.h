// Port probes: a bind on the wildcard address without address reuse, so a port held by any socket,
// or lingering after one, counts as in use.
#pragma once

// 1 if the UDP port is taken (or no socket can be made), else 0.
int udp_port_in_use(int port) noexcept;
// 1 if the TCP port is taken, -1 if no socket can be made, else 0.
int tcp_port_in_use(int port) noexcept;
